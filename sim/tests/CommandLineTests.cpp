// kivo-sim's own arguments and script files, run as a person runs it: bad ones end with a clear
// message and exit status, never with an abort.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct SimRun {
    int status;
    std::string errors;
};

struct CommandLine : ::testing::Test {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kivo-sim-args-" + std::to_string(::getpid()));

    CommandLine()
    {
        std::filesystem::create_directories(folder / "shots");
        std::ofstream(folder / "a-file") << "not a folder";
        std::ofstream(folder / "shots" / "taken") << "not a folder";
        std::ofstream(folder / "ok.sim") << "boot\nexpect power on\n";
        std::ofstream(folder / "shot-in-file.sim") << "boot\nshot taken/home.png\n";
        std::ofstream(folder / "binary.sim", std::ios::binary) << std::string("\x7f"
                                                                              "ELF\x02\x01\x01\0\0\xff\n",
            11);
        std::ofstream(folder / "missing-put.sim") << "put \\SDMMC\\APP app-update/APP\n";
        std::filesystem::create_directories(folder / "a-folder.sim");
    }
    ~CommandLine() override { std::filesystem::remove_all(folder); }

    // Runs kivo-sim with the arguments (in the test's folder) and without any display.
    SimRun run(const std::string& arguments)
    {
        auto errors = folder / "stderr.txt";
        std::string command = "cd '" + folder.string() + "' && timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" KIVO_SIM_PATH "' "
            + arguments + " >/dev/null 2>'" + errors.string() + "' </dev/null";
        int status = std::system(command.c_str());
        std::ifstream in(errors);
        std::stringstream text;
        text << in.rdbuf();
        return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str() };
    }
};

TEST_F(CommandLine, BadArgumentsAndScriptsEndWithAClearMessage)
{
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    } cases[] = {
        { "--root a-file --script ok.sim", 2, "kivo-sim: cannot use a-file as the device root" },
        { "--root a-file/root --script ok.sim", 2, "kivo-sim: cannot use a-file/root as the device root" },
        { "--root /proc/kivo-root --script ok.sim", 2, "kivo-sim: cannot use /proc/kivo-root as the device root" },
        { "--root root --shots a-file --script ok.sim", 2, "kivo-sim: cannot use a-file as the shots folder" },
        { "--root root --shots a-file/shots --script ok.sim", 2, "kivo-sim: cannot use a-file/shots as the shots folder" },
        { "--root root --script a-folder.sim", 2, "kivo-sim: the script a-folder.sim is a folder, not a file" },
        { "--root root --script missing.sim", 2, "kivo-sim: cannot read the script missing.sim" },
        { "--root root --battery 8 --script ok.sim", 2, "kivo-sim: --battery takes a state from 0 to 7, not '8'" },
        { "--root root --battery 99999999999999999999 --script ok.sim", 2, "kivo-sim: --battery takes a state from 0 to 7" },
        { "--root root --shots shots --script shot-in-file.sim", 1, "shot-in-file.sim:2: shot taken/home.png\n  cannot make the folder" },
        { "--root root --script binary.sim", 1, "binary.sim:1: not a line of text (is the script a binary file?)\n" },
        // A host folder the build makes for the scripts is named where it was looked for.
        { "--root root --script missing-put.sim", 1, "no host file or folder app-update/APP in " + folder.string() },
        // Without a script file the headless mode reads standard input, and says so.
        { "--root root --headless", 0, "kivo-sim: reading the script from standard input" },
        // The window mode on a machine without a display points to the headless mode.
        { "--root root", 1, "--headless" },
        { "--root root --script ok.sim --no-card --no-tuner --battery 2 --usb --mains", 0, "" },
    };
    for (auto& c : cases) {
        auto result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n"
                                           << result.errors;
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << c.arguments << "\n"
                                                                    << result.errors;
        EXPECT_EQ(result.errors.find("terminate called"), std::string::npos) << c.arguments << "\n"
                                                                             << result.errors;
    }
}

TEST_F(CommandLine, TheHardwareOptionsSetWhatTheDeviceStartsWith)
{
    std::ofstream(folder / "no-card.sim") << "boot\nexpect file \\SDMMC absent\n";
    EXPECT_EQ(run("--root root --script no-card.sim").status, 1);
    auto result = run("--root root --no-card --script no-card.sim");
    EXPECT_EQ(result.status, 0) << result.errors;
}

// The help text is read by a person: no sentence runs into the next one, no word into a bracket,
// and no line is a stray piece of a broken sentence.
TEST_F(CommandLine, TheHelpTextReadsAsSentences)
{
    std::string command = "timeout 60 '" KIVO_SIM_PATH "' --help 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char chunk[4096];
    while (size_t got = std::fread(chunk, 1, sizeof chunk, pipe))
        text.append(chunk, got);
    ASSERT_EQ(::pclose(pipe), 0);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        SCOPED_TRACE("line " + std::to_string(number) + ": " + line);
        for (size_t i = 1; i + 1 < line.size(); ++i) {
            // "closes it.The": a full stop with a capital right after it.
            EXPECT_FALSE(line[i] == '.' && std::islower(static_cast<unsigned char>(line[i - 1])) && std::isupper(static_cast<unsigned char>(line[i + 1])));
            // "device(the": a bracket opened right after a word.
            EXPECT_FALSE(line[i] == '(' && std::isalpha(static_cast<unsigned char>(line[i - 1])) && std::islower(static_cast<unsigned char>(line[i + 1])));
        }
        // Text starts at the margin, at an option or command (2), or in the column of a
        // description (16 on): a line indented otherwise ("    the navigation", "        runs,") is
        // a piece broken off a sentence.
        auto first = line.find_first_not_of(' ');
        if (first != std::string::npos) {
            EXPECT_TRUE(first == 0 || first == 2 || first >= 16) << "indented by " << first;
        }
    }
}

} // namespace
