#pragma once

#include "support/XvfbSession.h"

#include <gtest/gtest.h>

#include <string>

// A case repeated under each window manager a test display can run, named after it:
//   INSTANTIATE_TEST_SUITE_P(WindowManagers, Suite, eachWindowManager(), windowManagerCaseName);
inline auto eachWindowManager()
{
    return ::testing::Values(WindowManager::openbox, WindowManager::fluxbox, WindowManager::icewm);
}

inline std::string windowManagerCaseName(const ::testing::TestParamInfo<WindowManager>& info)
{
    return windowManagerProgram(info.param).toStdString();
}
