#pragma once

#include "config/TConfig.h"

#include <gtest/gtest.h>

#include <utility>

// The built-in first-generation configuration with what every chip's checks before writing ask for: fixed
// phones and no Kolvet.
inline TConfig WritableConfiguration() {
    TConfig config;
    config.LoadDefaultImage();
    for (const auto& [code, value] : {std::pair{"$11", "84951234567"},
                                      {"$12", "84957654321"},
                                      {"$25", "89161234567"},
                                      {"$26", "89167654321"},
                                      {"$07", "0"}})
        EXPECT_TRUE(config.SetValue(QString::fromLatin1(code), QString::fromLatin1(value), 0)) << code;
    return config;
}
