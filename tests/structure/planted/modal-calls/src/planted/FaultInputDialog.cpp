// A prompt through QInputDialog.
#include <QInputDialog>

QString plantedPrompt()
{
    return QInputDialog::getText(nullptr, QStringLiteral("Planted"), QStringLiteral("Name"));
}
