#pragma once

#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

// Every case starts from an empty standard defaults store.
class DefaultsFixture : public ::testing::Test {
protected:
    void SetUp() override { UserDefaults::standard().removeAll(); }
    void TearDown() override { UserDefaults::standard().removeAll(); }
    static UserDefaults& defaults() { return UserDefaults::standard(); }
};
