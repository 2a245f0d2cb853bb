#include "app/ShellMain.h"

int main(int argc, char** argv)
{
    return runQuenvale(argc, argv);
}
