#pragma once

// What the tests of the script commands share: a simulator on the virtual clock over a root of its
// own (removed afterwards), and a script runner that writes its errors into `errors`.

#include "sim/ScriptRunner.h"
#include "sim/Simulator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>

namespace kivo::test {

struct ScriptTest : ::testing::Test {
    std::filesystem::path root = std::filesystem::temp_directory_path() / ("kivo-sim-test-" + std::to_string(::getpid()));
    Simulator simulator { { root, ClockMode::Virtual, false, root / "shots" } };
    std::ostringstream errors;
    ScriptRunner runner { simulator, errors };

    ~ScriptTest() override { std::filesystem::remove_all(root); }

    bool run(const std::string& script)
    {
        std::istringstream in(script);
        return runner.run(in, "test.sim");
    }

    // Each line fails with a message that holds its error.
    void expect_errors(std::initializer_list<std::pair<const char*, const char*>> cases)
    {
        for (auto [line, error] : cases) {
            auto found = runner.run_line(line);
            ASSERT_TRUE(found.has_value()) << line;
            EXPECT_NE(found->find(error), std::string::npos) << line << ": " << *found;
        }
    }
};

} // namespace kivo::test
