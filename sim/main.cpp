// kivo-sim: runs the device's suite on a simulated device, in a window or headless from a script.

#include "sim/DeviceEvents.h"
#include "sim/ScriptRunner.h"
#include "sim/SdlWindow.h"
#include "sim/Simulator.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Printed by --help, followed by one line per device event, which is why the text ends on the
// "Device events" heading. It describes the options main parses and the commands the script runner
// takes, so a change to either must be carried into this text by hand. Only the trace cap and the
// expect grace are checked against the code, by the static_asserts below.
const char* const help_text = R"(usage: kivo-sim [--root DIR] [--headless] [--real-time] [--grace S] [--script FILE] [--shots DIR] [--log]
                [--no-card] [--no-tuner] [--battery N] [--usb] [--mains] [--help]

Boots a simulated kivo device from a device root folder and runs it.
  --root DIR     the device root on this machine (default: kivo-device in the user's data folder);
                 made with the device's defaults on first run, its memory card holding what the
                 folder card/ beside kivo-sim holds (the songs in \Music and the audio player's
                 play list of them, the films in \Video and the video player's bookmark of them,
                 made by the build)
  --headless     no window; runs on the virtual clock, driven by a script (without --script:
                 read from standard input)
  --real-time    run a script on the real clock instead of the virtual one; an 'expect' that
                 does not hold yet is read again for up to 5 s before it fails (or for its
                 own bound, 'within MS')
  --grace S      that time in seconds instead of 5 (the tests give a loaded machine 30)
  --script FILE  the script to run ('-' for standard input; implies --headless)
  --shots DIR    where 'shot' writes its screenshots (default: the current folder)
  --log          echo the device's debug output to stderr, each line with the device time (seconds
                 since the boot) and the process's name and id
  --help         this text
The hardware the device starts with (a fresh device has the card in, a TV tuner, the battery at
state 5, no USB cable and no mains adapter):
  --no-card      no memory card in the slot
  --no-tuner     no TV tuner fitted
  --battery N    the battery at state N, 0 to 7
  --usb          the USB cable connected
  --mains        the mains adapter connected

The device's traces (its debug output, draw log, driver calls, sounds …) keep their last 10000
entries each, so a session can run for days; 'expect debug' looks among the lines kept.

Script commands (one a line; coordinates are screen pixels, times device ms; a TITLE with blanks
goes in double quotes; numbers are decimal or 0x hex, and a WPARAM, LPARAM or CODE may also be a
notify code's name such as APP_CLOSE). A comment starts at a '#' that begins the line, or at a '#'
word of its own with a blank before it and more text after it ("tap-button OK # the answer");
any other '#' is text: inside a word ("phone dial *31#10086", "#31#10086"), in double quotes, or
a lone '#' ending the line ("tap-button #"; before a comment write it "#"):
  boot [updater]                the device's boot sequence (again after a power-off or reset): the
                                updater, then the home screen once it has signalled; 'boot' goes
                                on when the home screen has started, 'boot updater' as soon as
                                the updater runs, so that a script can follow an update. On a
                                device that runs it is a power cut that keeps the files: the
                                programs get none of their closing messages
  start PATH [ARGS...]          start a program by its device image path, with a command line
  kill PATH                     end a program's process where it stands, as a crash does: it sends
                                none of its closing messages
  tap X Y                       press and release at one point, 50 ms apart (X 0-479, Y 0-271)
  double-tap X Y                two taps 100 ms apart, the device settling only after the second
                                (two 'tap's on a busy real clock may come too late for a double tap)
  tap-button NAME [N]           tap, as 'tap' does, the centre of the N-th (from 1) Skinkit layout
                                button named NAME (any case) in the front window: the topmost
                                visible window that shows a Skinkit layout, active or not (a window
                                that stays on top, such as the phone link's mini call window, over
                                the active panel); buttons count in the order their layouts were
                                initialised, then in layout order. A disabled button is tapped too
                                (the device ignores it); a missing or covered one fails the line
  press X Y / move X Y / release X Y    the parts of a touch
  wait MS                       let MS of device time pass (at most 30 days), running everything
                                that falls due
  idle                          run until every simulated thread is blocked
  event NAME [VALUE]            a device event (see below); before 'boot' it only sets the hardware
                                the device starts with
  notify CODE [LPARAM] [TITLE]  post WM_KIVO_NOTIFY with CODE to TITLE (default "hubscreen")
  navi CODE [LPARAM]            the navigation posts its code 13, 14, 17 (its dial block) or 18
  post TITLE MSG [WPARAM] [LPARAM]      post a message: a number, a name the suite defines
                                (WM_CLOSE, WM_QUIT, MSG_SHUTDOWN, WM_APP+11 …), a name its programs
                                register, or one declared with 'register'
  send TITLE MSG [WPARAM] [LPARAM]      send it and wait for the answer
  register NAME                 declare another registered message name for post, send and expect
  window TITLE / close-window TITLE     make or destroy an outside top-level window with that title;
                                it notes the messages programs send it (see 'expect sent') and
                                writes the registered ones to the debug output
                                ("outside TITLE: NAME WPARAM LPARAM")
  subscribe TITLE / unsubscribe TITLE   the outside window TITLE (made when missing) subscribes to
                                the phone link's notifications, or unsubscribes (WM_COPYDATA)
  dialout NUMBER                ask the phone link to dial NUMBER (WM_COPYDATA)
  time YYYY-MM-DD HH:MM:SS      set the device's local time; the screen is drawn again at once.
                                Before 'boot' it is the time the device boots with; the clock runs
                                on across later boots
  put PATH [HOSTFILE]           create a file on the device, empty or from a file of this machine,
                                making the folders on its way
  put PATH HOSTFOLDER           put every file of a folder of this machine at the same place below
                                PATH (an update's APP folder on the card: \SDMMC\APP); a relative
                                host path is looked for in the current folder, then beside the
                                script
  delete PATH                   delete a file (or an empty folder) on the device
                                (time, put and delete before 'boot' prepare what the boot starts from)
  answer BUTTON                 the button (OK, Cancel, Yes, No, Abort, Retry, Ignore) that answers
                                the next message box
  answer question NAME          the button, by its name in any case, that answers the next question
                                box of Skinkit (ZolMessageBoxEx), or the one open now
  manager missing|present|lacks ENTRY|fail ENTRY CODE [N]|delay ENTRY MS|clear
                                the Bluetooth manager's failure knobs; they hold across boots
  driver NAME missing|present   the stream driver NAME (BKL1:, BAT2:, DSK1:, BTD0:) cannot be
                                opened, as if it were not installed (CreateFile answers error 2),
                                or can again; until the next boot of a device that ran
  storage fail CALL CODE|format-time MS|clear
                                the storage manager's knobs: CALL (open-store, open-partition,
                                dismount, mount, format) answers the error CODE (0 clears it); a
                                format takes MS of device time (a card taken out meanwhile fails
                                it, unerased); until the next boot of a device that ran
  stereo load|unload            a client in the system process loads "\NAND\App\BT\ZolStereo.dll"
                                (the stereo audio module) and sets its callback, or unloads it;
                                each callback is written as "stereo: kind 1 code 1"
  stereo source on|off / stereo sink on|off / stereo volume N / stereo avrcp N
                                the client calls the module's export; its result is written as
                                "stereo: A2DP_SinkSetVolume(12) = 1"
  stereo answer ok|fail|timeout|keep    how the Bluetooth service's stereo side answers the next
                                connection requests (200 ms later): connected, failed, timed out,
                                or the link kept (a disconnection fails); it writes each request
                                and broadcast ("stereo service: heard ...", "... broadcast ...")
  stereo peer reverse source|sink|avrcp / stereo peer event N / stereo peer drop
                                the peer opens a link, sends an AVRCP target event over a link,
                                or drops every link up
  shot FILE                     write the screen as PNG into the --shots folder (FILE a path
                                inside it)
  shot window FILE              the window as PNG: the screen at twice its size, the Bluetooth strip
                                under it
  shot strip FILE               the Bluetooth strip alone
  phone add NAME ADDRESS MODEL [MAKER]
                                a new phone around the device, not paired (ADDRESS twelve hex digits,
                                as 001A2B3C4D5E or 00:1A:2B:3C:4D:5E); a known handset model (GXT15,
                                GXT25, GXT300, GX31, KG290, G7050, C3, SGH-G608 ...) brings its maker unless given, its
                                modem, features and sample data (docs/handsets.md); another model
                                of maker LG comes as LG's phones do
  phone remove NAME / phone pair NAME   the phone taken away / accepting the device as paired
  phone default NAME            the (paired) phone becomes the manager's default phone, as
                                ZOL_ActivateMobile makes it
  phone link-log on|off         each AT line and OBEX packet on the link to the connected phone
                                goes to the debug output ("link: > AT+CGMM", "link: < OK")
  phone reply TEXT              the current phone answers the next AT line with TEXT (\n between
                                its lines; "> " a prompt)
  phone obex-reply CODE [DESCRIPTION]   ... the next OBEX request with response CODE (as 0xC3)
  phone silent [N] / phone speak        ... answers nothing to the next N requests (no N: until
                                it speaks) / answers again
  phone truncate N              the next download of the current (LG) phone delivers N bytes fewer
                                than it announces
  phone obex-stall N            the current phone answers its next N OBEX GETs with Continue and
                                nothing in them
  phone data NAME HOSTFILE      the phone's phonebook, call lists, messages and file tree become
                                those of a file of this machine in the phones' text form
                                (docs/world/phones.md); its identity, PIN, pairing and functions stay
                                (the file's are not taken); a line that cannot be read fails the
                                command, which then changes nothing
  phone ring NUMBER [CALLER]    a call comes in (CALLER: else the phone's contact for the number)
  phone answer / phone hangup   the call answered on the phone (a call dialled: the called party
                                picks up) / ended on the phone or by the far side
  phone dial NUMBER             a number dialled on the phone
  phone answer|hangup|dial NUMBER then COMMAND
                                the next phone command follows at once, before the device runs
                                again (as "phone answer then hangup")
  phone sms NUMBER TEXT         a message arrives (TEXT in double quotes keeps its blanks as they are)
  phone range out|in [NAME]     the phone leaves the device's range / comes back
  phone signal N [NAME] / phone battery N [NAME]    the phone's bars, 0 to 5
  phone lacks FUNCTION [NAME]   the phone stops offering sms, files, phonebook, dialup, handsfree,
                                smslist or calllog
  phone module NAME Orbsync.dll|Pluvo.dll [z]
                                the phone needs that SyncML plug-in and offers its stores (z: the
                                manager reaches it through the OrbsyncZ starts)
  phone syncml NAME SETTING VALUE       a setting of its SyncML service: max-msg-size, max-packet,
                                session-id, capacity, forget-anchors, never-final, credential,
                                orbsync-z, sms-utf16 (its messages as UTF-16LE; yes|no)
  phone edit contact|event|todo add|change|remove NAME [VALUE]
                                on the current phone, as its user would: a contact (its full name;
                                VALUE its mobile number), an event (its description; VALUE its
                                place) or a to-do (its text; VALUE done or open); the next SyncML
                                sync delivers the change
                                (without NAME a phone command acts on the current phone: the
                                connected one, else the first with a call, else the first paired;
                                a NAME at the end of a line needs no quotes)
  expect ... within MS          any expectation but no-debug and no-text, with a bound of its own
                                (0-600000 ms): on the real clock it is read again for at most MS,
                                the grace aside; on the virtual clock the device runs on for at
                                most MS until it holds (without one it is read once)
  expect power on|off|reset     whether the device runs, was powered off or was reset
  expect window TITLE visible|hidden|absent
  expect foreground TITLE       the window in front
  expect process PATH running [ARGS] / expect process PATH absent
                                a process of the image runs (with exactly ARGS as its command
                                line, when given) / none does
  expect debug TEXT             a debug line containing TEXT since the last 'expect debug'
  expect no-debug TEXT          no debug line containing TEXT since the last 'expect debug'
  expect sent TITLE MSG [WPARAM] [LPARAM]
                                the window TITLE (made by 'window') received the message since the
                                last 'expect sent' (posted, sent or broadcast)
  expect broadcast MSG [WPARAM] [LPARAM]
                                the message was posted to every top-level window since the last
                                'expect broadcast'
  expect backlight PERCENT      the backlight's brightness
  expect auto-off SECONDS       the automatic power-off time (0: never)
  expect wave-volume HEX        the wave-out volume of device 0 (both channels, as 404D404D)
  expect wave-message N P1 P2   the wave driver received its message N with P1 and P2 (waveOutMessage)
                                since the last 'expect wave-message'
  expect stream playing [RATE CHANNELS] / expect stream silent
                                a wave-out stream plays now (at RATE Hz with CHANNELS 1 or 2, when
                                given) and its latest played buffer is heard above silence, its
                                own and the output's volume counted / no stream is heard now
  expect playback running|paused|stopped [NAME]
                                a filter graph is running or paused playing a file whose path holds
                                NAME (any case); stopped: no graph runs or pauses such a file
  expect file PATH exists|absent|size BYTES
  expect reg KEY VALUE DATA     a registry value (KEY as HKLM\..., HKCU\...; DATA text or number)
  expect pixel X Y RRGGBB       the screen's colour at a point, compared in RGB565
  expect changed X1 Y1 X2 Y2    a pixel of the rectangle (corners included) differs from the screen
                                as the last 'shot FILE' wrote it: the picture there moves
  expect changed video X1 Y1 X2 Y2      the same of the video plane's own picture, also where
                                the screen covers it; a picture that came has changed, none now
                                has not
  expect text TEXT              a line of exactly TEXT drawn on the screen (some of it visible)
                                since the last 'expect text' or 'no-text', also one drawn into a
                                memory bitmap that was then copied to the screen
  expect no-text TEXT           no such line since the last 'expect text' or 'no-text'
  expect sound NAME             a sound whose file name contains NAME has been played
  expect button NAME [N] enabled|disabled|absent|value V|caption TEXT
                                the state of that button of the front window (see tap-button);
                                TEXT is compared exactly
  expect driver NAME CODE [TEXT]        the driver NAME received a control call (DeviceIoControl) of
                                CODE, with exactly TEXT as its input (UTF-16LE with its terminating
                                zero) when given, after the call the last 'expect driver' of NAME
                                matched
  tv mux FREQ FILE              the multiplex in FILE of this machine (a recorded transport stream, or
                                a description .json with the files it names) goes on the air at
                                FREQ: a frequency in kHz (533000) or with its unit (533MHz,
                                474.5MHz, 474000kHz), never a channel number, as the television's
                                channel numbers follow the plan of its country; a relative FILE is
                                also looked for beside the script
  tv signal FREQ STRENGTH QUALITY       the signal at FREQ, in percent (0-100)
  tv withhold FREQ PID / tv restore FREQ PID    the packets of PID (0x20-0x1FFE) of the multiplex
                                at FREQ kept off the air (a picture or sound missing) / let through
  tv off / tv on                the antenna unplugged / plugged in again
                                (each writes a "radio: ..." debug line; a line with bad arguments
                                is refused with a "radio: refused ..." line and fails the script)
  expect phone connected|disconnected [NAME]
                                whether the device is linked to a phone (to that phone)
  expect phone idle|ringing|outgoing|active [NAME]
                                the call of the current phone (of that phone)
  expect phone dtmf DIGITS [NAME]       the tones the far party heard during the call under way
  expect call-audio device|phone [NAME] the sound of the call under way on the current phone (of
                                that phone) runs through the device / on the handset
  expect speaker-volume N       the volume (0-15) the device last set its speaker to for calls
                                (ZOL_SetDeviceVol 1); never set since the device started fails
  expect phone-calls dialled|received|missed NUMBER...
                                the current phone's own call list begins with these numbers, the
                                newest first
  expect phone mode at|obex     the link to the connected phone is in that mode
  expect phone transfer|echo on|off     the connected phone is in its file-transfer mode (LG) /
                                echoes command lines
  expect phone contact|event|todo|file TEXT  the current phone holds a contact (a field), an
                                event (description or location), a to-do (its text) or a file (its
                                path) with TEXT
  expect phone contact|event|todo TEXT absent   it holds none
  expect phone sms TEXT inbox|sent|absent       it holds a message with TEXT in its inbox / among
                                its sent messages / none
  expect bt on|off              the device's Bluetooth radio
  handset OPERATION [ARGS]      the manager holding the connection (the phone link's, else the
                                system process's, which connects the default phone) runs one
                                operation on its thread: "handset at TEXT" sends an AT command,
                                "handset model" asks the handset module, "handset check" has it
                                check that the phone answers; the result and the items go to the
                                debug output: handset: at AT+CGMM = 1 (1), handset: | GXT300.
                                Phonebook and calendar through the module: "handset contacts
                                [ME|SM|DC|RC|MC]" (an item per entry: LOCATION | TYPE:TEXT ...),
                                "handset contact add "NAME" NUMBER [...]" (one batch, an item per
                                new location), "handset contact delete LOCATION", "handset
                                calendar" (ID | START | END | TEXT | PLACE), "handset event add
                                START END "TEXT" ["PLACE"]" (times YYYYMMDDThhmmss; the item is the
                                new id), "handset event delete ID". Messages through the
                                module or over the link: "handset sms" (PLACES | in|sent |
                                NUMBER | DATE | TEXT), "handset sms delete PLACE" (a long one
                                whole). Files through the
                                module: "handset files [FOLDER]" (NAME/ per folder, NAME | SIZE |
                                MODIFIED | ID per file), "handset get PHONEPATH FILE" (FOLDER/NAME
                                to a device file), "handset put FILE FOLDER", "handset delete
                                PHONEPATH".
                                An LG phone's Jexa: "handset words", "handset charset [force]",
                                "handset files [FOLDER]", "handset get PHONEPATH FILE [base64]",
                                "handset put FILE FOLDER [base64] [newname]", "handset delete
                                PHONEPATH", "handset free" (PHONEPATH: folder number and name,
                                1/sunset.jpg; FILE a device path)
                                A SyncML phone's plug-in (Orbsync.dll, Pluvo.dll), each export
                                call a line (handset: Orbsync_SetMemory = 1 number 4): "handset
                                sync-start|sync-continue [contacts] [calendar]", "handset sync-end
                                [s40]", the full reads "handset contacts", "handset calendar",
                                "handset sms" (NUMBER PATH luid LUID per item), "handset changes
                                [contacts] [calendar]" (after sync-start; an item per change),
                                "handset item contact|event|todo|sms NUMBER", "handset contact add
                                "NAME" NUMBER", "handset contact add-file PATH", "handset event add
                                START END "TEXT" ["PLACE"]", "handset todo add "TEXT"", "handset
                                sms add NUMBER "TEXT" FOLDER sent|read", "handset
                                contact|event|todo delete NUMBER|luid:LUID", "handset sms delete
                                NUMBER"
A failed line prints the file, the line, what was expected and what was found, and so does a line
during which a program crashed; the run then exits 1.

In the window the mouse is the touch screen and F5 boots the device again. While the navigation
runs, F1 and F2 post its voice code 13 with 0 and 1, F3 its dial code 17 and F4 code 18, and a tap
on the cross at the right end of its title band closes it. The Bluetooth strip under the screen
shows the radio, the phones around the device (the current one framed) and their calls. On the
current phone F6 rings from its first contact's number, F7 answers, F8 hangs up, F9 sends a
message from that number and F10 takes it out of range or back (back in range the manager links
it again). F11 unplugs the
TV antenna, or plugs it in again (tv off, tv on). F12 starts VoxlaneMsg, the phone link's message
test panel (\NAND\App\BT\VoxlaneMsg.exe; a script starts it with 'start'), and the cross at the
right end of its title band closes it.

Device events (script 'event NAME', or keys in the window):
)";

// Fails the build if session_trace_limit stops being 10000. The text states that figure, and main
// passes this limit as options.trace_limit.
static_assert(kivo::Simulator::session_trace_limit == 10000, "the help text names the cap");
// Ties the 5 s named for --real-time and --grace to default_expect_grace. Without --grace, main
// leaves options.expect_grace untouched, so the text stays true only while this default is 5 s.
static_assert(kivo::Simulator::default_expect_grace == std::chrono::seconds(5), "the help text names the grace");

// Picks the default device root: $XDG_DATA_HOME/kivo-device, else $HOME/.local/share/kivo-device,
// else kivo-device in the current folder. A variable that is set but empty counts as unset; with
// XDG_DATA_HOME empty and HOME=/home/u the result is /home/u/.local/share/kivo-device.
std::filesystem::path default_root()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "kivo-device";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "kivo-device";
    // This fallback is relative to the folder at start-up; make_folder creates it later if needed.
    return std::filesystem::current_path() / "kivo-device";
}

// The build puts what a fresh device's memory card holds into card/ beside the executable.
std::filesystem::path card_media()
{
    std::error_code failure;
    // Resolves the running executable through the /proc/self/exe link, which Linux provides. The
    // error code keeps a failed read from throwing.
    auto executable = std::filesystem::read_symlink("/proc/self/exe", failure);
    // When the link cannot be read, the result is an empty path, so options.card_media is empty
    // rather than pointing at a card/ folder elsewhere.
    return failure ? std::filesystem::path() : executable.parent_path() / "card";
}

// Makes a folder the simulator writes into; a reason when it cannot be one.
std::optional<std::string> make_folder(const std::filesystem::path& folder)
{
    // Uses error codes rather than exceptions, so a bad --root or --shots ends with a message and
    // exit code 2 instead of an uncaught filesystem_error.
    std::error_code failure;
    // Succeeds without change when the folder already exists, so an existing device root is reused
    // as it is.
    std::filesystem::create_directories(folder, failure);
    if (failure)
        return failure.message();
    // Confirms the path really is a folder. is_directory also returns false when the query itself
    // fails, and that case gives the same reason.
    if (!std::filesystem::is_directory(folder, failure))
        return std::string("it is not a folder");
    return std::nullopt;
}

// Parses a whole decimal number for --grace and --battery. strtoll skips leading blanks and takes
// a sign, so " 7" gives 7 and "-1" gives -1 for the caller's range check. "", "5s", "0x10" and
// values beyond long long give nothing.
std::optional<long long> whole_number(const char* text)
{
    char* end = nullptr;
    // errno must be cleared first because strtoll sets it only on failure, such as overflow; a
    // leftover value would otherwise reject a good number.
    errno = 0;
    // Base 10 is fixed, so a leading zero does not mean octal: "010" gives 10.
    long long value = std::strtoll(text, &end, 10);
    // end == text catches input with no digits, and *end catches trailing text, so "3.5" stops at
    // '.' and is refused.
    if (errno || end == text || *end)
        return std::nullopt;
    return value;
}

} // namespace

// Parses the arguments into Simulator::Options and a Hardware value, makes the needed folders,
// builds one Simulator and hands it to a ScriptRunner (headless) or an SdlWindow. Exit codes: 0
// after --help or a script that held, 1 when a script line failed or the window did not open,
// window.run()'s own value after a windowed run, and 2 for a bad command line or an unusable root,
// shots folder or script file.
int main(int argc, char** argv)
{
    kivo::Simulator::Options options;
    // The defaults are filled in before the loop, so options given later simply overwrite them.
    options.root = default_root();
    options.trace_limit = kivo::Simulator::session_trace_limit;
    options.card_media = card_media();
    // Hardware starts from its own defaults; each hardware flag below changes one field, so giving
    // a flag twice equals giving it once.
    kivo::Simulator::Hardware hardware;
    bool headless = false;
    bool real_time = false;
    // Only an explicit --shots folder is created and checked; the default one is left as it is.
    bool shots_given = false;
    std::string script_path;
    // Arguments are read left to right, and a later option overrides an earlier one of the same
    // kind. For example, --root a --root b uses b, and --battery 2 --battery 6 starts at state 6.
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the value is never
        // read as an option. At the end of argv it returns nullptr and leaves i on the option, so
        // the error message below can still name argv[i].
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        // --help prints and returns at once, before any folder is made and before later arguments
        // are checked, so "--help --bogus" still exits 0.
        if (argument == "--help" || argument == "-h") {
            std::fputs(help_text, stdout);
            // The event rows come from DeviceEvents::all(), so they follow the events the code
            // defines. Each row pads the name to 17 columns and the window key to 3.
            for (auto& event : kivo::DeviceEvents::all())
                std::printf("  %-17s %-3s %s\n", event.name, kivo::SdlWindow::key_of(event.name), event.meaning);
            return 0;
        } else if (argument == "--log") {
            options.echo_debug_output = true;
        } else if (argument == "--headless") {
            headless = true;
        } else if (argument == "--real-time") {
            real_time = true;
        } else if (argument == "--no-card") {
            hardware.card_present = false;
        } else if (argument == "--no-tuner") {
            hardware.tuner_fitted = false;
        } else if (argument == "--usb") {
            hardware.usb_connected = true;
        } else if (argument == "--mains") {
            hardware.mains_connected = true;
        } else if (argument == "--root" || argument == "--script" || argument == "--shots" || argument == "--battery"
            || argument == "--grace") {
            const char* text = value();
            if (!text) {
                // Exit code 2 marks a command-line error, kept apart from 1, a failed script.
                std::fprintf(stderr, "kivo-sim: %s needs a value (see --help)\n", argv[i]);
                return 2;
            }
            if (argument == "--root") {
                // A relative root is taken as given, relative to the current folder.
                options.root = text;
            } else if (argument == "--script") {
                script_path = text;
            } else if (argument == "--shots") {
                // shots_given records that this folder came from the command line, so only this
                // folder is created below.
                options.shots = text;
                shots_given = true;
            } else if (argument == "--grace") {
                auto seconds = whole_number(text);
                // The range is 0 to 3600 s: "--grace 30" gives 30 s, while "--grace 30s" fails in
                // whole_number and "--grace 4000" fails here.
                if (!seconds || *seconds < 0 || *seconds > 3600) {
                    std::fprintf(stderr, "kivo-sim: --grace takes seconds from 0 to 3600, not '%s'\n", text);
                    return 2;
                }
                options.expect_grace = std::chrono::seconds(*seconds);
            } else {
                // The remaining option here is --battery. States 0 to 7 are accepted and stored as
                // a DWORD in hardware; "--battery 8" exits with 2.
                auto state = whole_number(text);
                if (!state || *state < 0 || *state > 7) {
                    std::fprintf(stderr, "kivo-sim: --battery takes a state from 0 to 7, not '%s'\n", text);
                    return 2;
                }
                hardware.battery_state = static_cast<DWORD>(*state);
            }
        } else {
            // Any other argument, including a bare word without a leading dash, ends the run with
            // 2.
            std::fprintf(stderr, "kivo-sim: unknown argument '%s' (see --help)\n", argv[i]);
            return 2;
        }
    }
    // The root is made before the simulator is built, and a root that cannot be a folder stops the
    // run here.
    if (auto reason = make_folder(options.root)) {
        std::fprintf(stderr, "kivo-sim: cannot use %s as the device root (%s)\n", options.root.c_str(), reason->c_str());
        return 2;
    }
    // The conditional produces a reason only when --shots was given and its folder cannot be made.
    if (auto reason = shots_given ? make_folder(options.shots) : std::nullopt) {
        std::fprintf(stderr, "kivo-sim: cannot use %s as the shots folder (%s)\n", options.shots.c_str(), reason->c_str());
        return 2;
    }
    // --script implies --headless whatever the order of the options, since this is decided after
    // the whole loop.
    if (!script_path.empty())
        headless = true;
    // Only a headless run without --real-time gets the virtual clock; the window always runs on
    // the real clock, so --real-time changes nothing there. For example, "--script t" gives
    // Virtual and "--script t --real-time" gives Real.
    options.clock = headless && !real_time ? kivo::ClockMode::Virtual : kivo::ClockMode::Real;
    kivo::Simulator simulator(options);
    // The hardware from the command line is copied in after construction and before the runner or
    // the window drives the simulator.
    simulator.hardware() = hardware;

    if (headless) {
        // The runner writes its failure reports to standard error, leaving standard output free.
        kivo::ScriptRunner runner(simulator, std::cerr);
        // An empty path (headless without --script) and "-" both read standard input, reported
        // under the name "stdin".
        if (script_path.empty() || script_path == "-") {
            // Without --script a headless run would otherwise wait on the terminal in silence.
            if (script_path.empty())
                std::fprintf(stderr, "kivo-sim: reading the script from standard input (--script FILE reads a file)\n");
            // run returning true means every line held; false becomes exit code 1.
            return runner.run(std::cin, "stdin") ? 0 : 1;
        }
        std::error_code failure;
        // A folder gets its own message. The error code keeps a failed query from throwing,
        // leaving the open below to report an unreadable path.
        if (std::filesystem::is_directory(script_path, failure)) {
            std::fprintf(stderr, "kivo-sim: the script %s is a folder, not a file\n", script_path.c_str());
            return 2;
        }
        // Binary mode gives the runner the file's bytes as they are, without text-mode newline
        // translation.
        std::ifstream script(script_path, std::ios::binary);
        if (!script) {
            // A missing or unreadable script exits with 2, which is set apart from 1, a script
            // that ran and failed.
            std::fprintf(stderr, "kivo-sim: cannot read the script %s\n", script_path.c_str());
            return 2;
        }
        // The path doubles as the script's name in failure reports, which give the file and the
        // line.
        return runner.run(script, script_path) ? 0 : 1;
    }

    kivo::SdlWindow window(simulator);
    // Without a window, nothing else can drive the simulator, so the run ends with 1.
    if (!window.open())
        return 1;
    return window.run();
}
