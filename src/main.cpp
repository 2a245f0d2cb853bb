#include "app/shell/ShellMain.h"
#include "platform/ProcessExit.h"
#include "update/UpdateVerifier.h"

int main(int argc, char** argv)
{
    // The release key is part of the build: a release signed by any other key is never installed.
    if (const auto key = UpdateVerifier::keyFromHex(QByteArrayLiteral(QV_UPDATE_PUBLIC_KEY)))
        UpdateVerifier::setTrustedKey(*key);
    return leaveProcess(runQuenvale(argc, argv));
}
