#pragma once

#include <QWidget>

class SettingsHost;

// The Dictation page: the cleanup explainer over the switch that lets cleanup adapt to each application.
class DictationPage final : public QWidget {
    Q_OBJECT
public:
    explicit DictationPage(SettingsHost& host, QWidget* parent = nullptr);
};
