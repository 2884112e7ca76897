/*
 * Turns script words that begin with "phone" into actions on the device's simulated phones, and
 * checks "expect ..." conditions against their state. run dispatches on the second word and checks
 * the word count. It picks the phone to act on, either by name or as the current phone, through
 * find_target or find_current. It then calls a SimulatedPhones method and turns the PhoneError it
 * returns into text through refused. Every path returns an optional message, where nullopt means
 * success. After a command, settle runs the device until idle, except while m_holding_device is
 * set during an "answer/hangup/dial ... then ..." chain, so the phone's changes reach the device
 * together. expect and expect_call_audio only read state.
 */
#include "sim/PhoneCommands.h"

#include "libraries/zolmanager/ZolManagerU.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/HostFiles.h"
#include "sim/HandsetClient.h"
#include "sim/ScriptWords.h"
#include "sim/Simulator.h"
#include "world/phones/PhoneTextForm.h"
#include "world/phones/SimulatedPhones.h"

#include <algorithm>
#include <cstddef>
#include <map>

namespace kivo {

namespace {

// Returned whole when fewer than two words are given, and appended to the message for an unknown
// command.
const char* const phone_usage = "usage: phone add NAME ADDRESS MODEL [MAKER] | phone remove|pair|default NAME | phone data NAME HOSTFILE"
                                " | phone ring NUMBER [CALLER] | phone answer | phone hangup | phone dial NUMBER"
                                " | phone answer|hangup|dial NUMBER then ... | phone sms NUMBER TEXT"
                                " | phone range out|in [NAME] | phone signal|battery N [NAME] | phone lacks FUNCTION [NAME]"
                                " | phone link-log on|off | phone reply TEXT | phone obex-reply CODE [DESCRIPTION] | phone silent [N] | phone speak"
                                " | phone truncate N | phone obex-stall N | phone module NAME Orbsync.dll|Pluvo.dll [z] | phone syncml NAME SETTING VALUE"
                                " | phone edit contact|event|todo add|change|remove NAME [VALUE]";
// Shown in both the usage and the unknown-function message of 'phone lacks', so it must match what
// parse_phone_function accepts.
const char* const function_names = "sms, files, phonebook, dialup, handsfree, smslist or calllog";
// The loudest volume the manager sets the device's speaker to.
constexpr long long loudest_speaker_volume = 15;

// Twelve hexadecimal digits, or six pairs between colons as addresses are often written.
std::optional<PhoneAddress> script_address(const std::string& text)
{
    // Only the 17-character colon form is reshaped here; any other length, such as the plain
    // twelve digits 001A2B3C4D5E, goes to parse_address unchanged and is judged there.
    if (text.size() != 17)
        return parse_address(text);
    std::string digits;
    // In "00:1A:2B:3C:4D:5E" the indices 2, 5, 8, 11 and 14 (i % 3 == 2) must be colons, and the
    // other twelve characters are collected as the digits.
    for (size_t i = 0; i < text.size(); ++i) {
        if (i % 3 == 2) {
            if (text[i] != ':')
                return std::nullopt;
        } else {
            digits += text[i];
        }
    }
    // With the colons dropped, both spellings pass through the same parse, so 00:1A:2B:3C:4D:5E
    // and 001A2B3C4D5E give the same address.
    return parse_address(digits);
}

// The phone a command acts on, with its name for the messages.
struct Target {
    // Meaningful only after find_current or find_target has filled it without an error; the 0 is
    // never acted on.
    PhoneAddress address = 0;
    std::string name;
};

// Lists the phone names comma-separated for the "no phone named" messages, or "none" when there
// are no phones.
std::string phone_names(const SimulatedPhones& phones)
{
    std::string names;
    for (auto& phone : phones.phones())
        names += (names.empty() ? "" : ", ") + to_utf8(phone.identity.name);
    return names.empty() ? "none" : names;
}

// A phone's name for the messages (its address, should it have gone meanwhile).
std::string name_of(const SimulatedPhones& phones, PhoneAddress address)
{
    // Falls back to the address text so a message can still name a phone that was removed between
    // lookup and reporting.
    auto data = phones.phone(address);
    return data ? to_utf8(data->identity.name) : address_text(address);
}

// On success this fills `target` and returns nullopt. On failure it returns the message and leaves
// `target` untouched, so callers must return at once.
std::optional<std::string> find_current(const SimulatedPhones& phones, Target& target)
{
    auto address = phones.current_phone();
    if (!address)
        return std::string("no phone to act on: none is connected, in a call or paired (pair one with 'phone pair NAME')");
    target = { *address, name_of(phones, *address) };
    return std::nullopt;
}

// The phone named by the words from `name_at` on (joined, so a name needs no quotes at the end of
// a line), or the current phone when there are none.
std::optional<std::string> find_target(const SimulatedPhones& phones, const std::vector<std::string>& words, size_t name_at, Target& target)
{
    // The name runs from `name_at` to the end. For example, "phone range out My Phone" with
    // name_at 3 joins to "My Phone". With no words there, the current phone is used instead.
    if (words.size() > name_at) {
        std::string name = join_script_words(words, name_at);
        auto address = phones.find_by_name(to_utf16(name));
        if (!address)
            return "no phone named \"" + name + "\" (the phones: " + phone_names(phones) + ")";
        target = { *address, name_of(phones, *address) };
        return std::nullopt;
    }
    return find_current(phones, target);
}

// Maps PhoneError::None to success. Any other error becomes a message such as "cannot ring NAME:
// <error text>", where `what` supplies the verb phrase.
std::optional<std::string> refused(PhoneError error, const std::string& what, const Target& target)
{
    if (error == PhoneError::None)
        return std::nullopt;
    return "cannot " + what + " " + target.name + ": " + to_string(error);
}

// Accepts 0 through phone_max_bars inclusive. Non-numbers, negatives and larger values give
// nullopt, and the caller then shows the usage.
std::optional<int> bars(const std::string& word)
{
    auto value = script_number(word);
    if (!value || *value < 0 || *value > phone_max_bars)
        return std::nullopt;
    return static_cast<int>(*value);
}

// The number of F6's call and F9's message: the phone's first contact with a number.
std::u16string contact_number(const std::optional<PhoneData>& phone)
{
    // Goes through contacts and their fields in stored order and takes the first non-empty
    // phone-number field. A missing phone, or one with no such field, gets the fallback number.
    if (!phone)
        return PhoneCommands::fallback_number;
    for (auto& contact : phone->contacts) {
        for (auto& field : contact.fields) {
            if (is_phone_number_field(field.type) && !field.text.empty())
                return field.text;
        }
    }
    return PhoneCommands::fallback_number;
}

// The phone becomes the manager's default as ZOL_ActivateMobile makes it, through the manager of
// the device's system process.
std::optional<std::string> make_default(Simulator& simulator, PhoneAddress address, const std::string& name)
{
    // The manager client must load before activate is asked; a load failure's own text is passed
    // straight back.
    auto& client = simulator.device().component<HandsetClient>();
    if (auto error = client.load())
        return error;
    int result = client.activate(address);
    // Any answer other than MANAGER_OK is reported with its raw number.
    if (result != MANAGER_OK)
        return "cannot make " + name + " the default phone: the manager answered " + std::to_string(result);
    return std::nullopt;
}

// Whether the current phone holds a contact (a field of it), an event (its description or
// location), a to-do (its text), a file (its path) or a message (its text; in the inbox or among
// the sent ones) with the text in it, or (`wanted` "absent") none.
std::optional<std::string> expect_data(const SimulatedPhones& phones, const std::string& what, const std::u16string& text, const std::string& wanted)
{
    // Always checks the current phone, never one named by the script.
    Target target;
    if (auto error = find_current(phones, target))
        return error;
    auto phone = phones.phone(target.address);
    if (!phone)
        return "no phone named \"" + target.name + "\" any more";
    // A case-sensitive substring test, shared by every kind of item below.
    auto holds = [&](std::u16string_view candidate) { return candidate.find(text) != std::u16string_view::npos; };
    bool found = false;
    // Messages holding the text elsewhere, for the message.
    std::string elsewhere;
    if (what == "contact") {
        // Once one contact matches, `found` stays true and the rest are not tested.
        for (auto& contact : phone->contacts)
            found = found || std::any_of(contact.fields.begin(), contact.fields.end(), [&](const ContactField& field) { return holds(field.text); });
    } else if (what == "event") {
        found = std::any_of(phone->events.begin(), phone->events.end(), [&](const PhoneEvent& event) { return holds(event.description) || holds(event.location); });
    } else if (what == "todo") {
        found = std::any_of(phone->todos.begin(), phone->todos.end(), [&](const PhoneTodo& todo) { return holds(todo.description); });
    } else if (what == "sms") {
        // Each message holding the text is sorted by its box. One in the other box is remembered
        // in `elsewhere`, each box named once, so a message wanted in the inbox but only sent
        // reports "found one in sent".
        for (auto& sms : phone->messages) {
            if (!holds(sms.text))
                continue;
            std::string box = sms.received ? "inbox" : "sent";
            // For "absent", a matching message in either box counts as found.
            if (wanted == "absent" || wanted == box)
                found = true;
            else if (elsewhere.find(box) == std::string::npos)
                elsewhere += (elsewhere.empty() ? "" : " and ") + box;
        }
    } else {
        found = std::any_of(phone->files.begin(), phone->files.end(), [&](const PhoneFileItem& item) { return holds(item.path); });
    }
    // Picks the article and noun for the messages: "an event", "a to-do", and "a message" for sms.
    std::string article = what == "event" ? "an " : "a ";
    std::string kind = what == "sms" ? "message" : what == "todo" ? "to-do"
                                                                  : what;
    // Turns the result around: finding the text fails the expectation, and not finding it passes.
    if (wanted == "absent") {
        if (found)
            return "expected " + target.name + " to hold no " + kind + " with \"" + to_utf8(text) + "\", found one";
        return std::nullopt;
    }
    if (!found) {
        // Only messages name the box that was searched; other kinds have no `where`.
        std::string where = what == "sms" ? " in the " + std::string(wanted == "inbox" ? "inbox" : "sent messages") : "";
        return "expected " + target.name + " to hold " + (what == "sms" ? std::string("a ") : article) + kind + " with \"" + to_utf8(text) + "\"" + where
            + ", found " + (elsewhere.empty() ? "none" : "one in " + elsewhere);
    }
    return std::nullopt;
}

// Whether the phone holds a contact, event or to-do by the name an edit gives it.
bool holds_named(const PhoneData& phone, SyncmlKind kind, std::u16string_view name)
{
    // Compares whole names ignoring case, using a contact's display name and an event's or to-do's
    // description. Any kind other than Contact or Event is looked up among the to-dos.
    if (kind == SyncmlKind::Contact)
        return std::any_of(phone.contacts.begin(), phone.contacts.end(), [&](const PhoneContact& c) { return equals_ignoring_case(c.display_name(), name); });
    if (kind == SyncmlKind::Event)
        return std::any_of(phone.events.begin(), phone.events.end(), [&](const PhoneEvent& e) { return equals_ignoring_case(e.description, name); });
    return std::any_of(phone.todos.begin(), phone.todos.end(), [&](const PhoneTodo& t) { return equals_ignoring_case(t.description, name); });
}

// Gives the state text, and, unless idle, the number and any caller name in brackets, for the
// call-related expectation messages.
std::string describe_phone_call(const PhoneCall& call)
{
    std::string text = to_string(call.state);
    if (call.state != CallState::Idle)
        text += " (" + to_utf8(call.number) + (call.name.empty() ? "" : " " + to_utf8(call.name)) + ")";
    return text;
}

} // namespace

// Looked up through the device on every call rather than kept, so it always reflects the device
// currently running.
SimulatedPhones& PhoneCommands::phones() const
{
    return m_simulator.device().let_in<BluetoothPeers, SimulatedPhones>();
}

// Does nothing while the first half of a "then" chain runs, or when the simulator has not booted
// or the device is not running.
void PhoneCommands::settle()
{
    if (m_holding_device)
        return;
    if (m_simulator.booted() && m_simulator.device().running())
        m_simulator.device().run_until_idle();
}

// Each branch returns either an error text or nullopt. The device is settled once at the end, or
// left unsettled within a chain.
std::optional<std::string> PhoneCommands::run(const std::vector<std::string>& words)
{
    if (words.size() < 2)
        return std::string(phone_usage);
    // "phone answer then hangup": the phone's second change follows its first before the device
    // runs again, so both reports are on their way to it at once. Only after the call commands
    // whose words are fixed, so that a caller's name or a message's text keeps the word "then".
    size_t then = words[1] == "dial" ? 3 : 2;
    // For example, "phone answer then hangup" has then = 2 and four words. "phone answer" runs
    // with the device held, then "phone hangup" runs and settles. Since rest is run through run
    // again, longer chains such as "answer then hangup then dial 123" work the same way.
    if ((words[1] == "answer" || words[1] == "hangup" || words[1] == "dial") && words.size() > then + 1 && words[then] == "then") {
        // The rest keeps "phone" as its first word, so it is parsed like a fresh command.
        std::vector<std::string> rest { words[0] };
        rest.insert(rest.end(), words.begin() + static_cast<std::ptrdiff_t>(then) + 1, words.end());
        // The flag also stops the settle inside answer, hang_up and on_current_phone, so nothing
        // runs the device between the two steps.
        m_holding_device = true;
        auto error = run({ words.begin(), words.begin() + static_cast<std::ptrdiff_t>(then) });
        m_holding_device = false;
        // A failing first half still lets the device run, so the chain never leaves it held.
        if (error) {
            settle();
            return error;
        }
        return run(rest);
    }
    const std::string& what = words[1];
    // All branches live in one lambda so every outcome, error or not, passes through the single
    // settle below.
    auto result = [&]() -> std::optional<std::string> {
        if (what == "add") {
            // NAME, ADDRESS and MODEL are required, and MAKER is an optional sixth word.
            if (words.size() != 5 && words.size() != 6)
                return std::string("usage: phone add NAME ADDRESS MODEL [MAKER] (a NAME, MODEL or MAKER with blanks in double quotes)");
            auto address = script_address(words[3]);
            if (!address)
                return "not a Bluetooth address: " + words[3] + " (twelve hexadecimal digits, as 001A2B3C4D5E or 00:1A:2B:3C:4D:5E)";
            // A known handset model brings its maker (unless given), make-up and sample data.
            PhoneIdentity identity { to_utf16(words[2]), *address, to_utf16(words[4]), words.size() == 6 ? to_utf16(words[5]) : u"", {} };
            // The device is checked only after the words are valid, so a usage error is reported
            // even without a usable device.
            if (auto error = m_simulator.device_for_commands())
                return error;
            // Any error other than PhoneExists is reported as a name or model out of bounds.
            switch (phones().add_phone(identity)) {
            case PhoneError::None:
                return std::nullopt;
            case PhoneError::PhoneExists:
                return "a phone named \"" + words[2] + "\" or with the address " + address_text(*address) + " exists already";
            default:
                return "cannot add \"" + words[2] + "\": a name of 1 to " + std::to_string(phone_max_name_chars)
                    + " characters and a model of at most " + std::to_string(phone_max_field_chars) + " are needed";
            }
        }
        // Needs no phone at all, so it is handled before the known-command check and any target
        // lookup.
        if (what == "link-log") {
            if (words.size() != 3 || (words[2] != "on" && words[2] != "off"))
                return std::string("usage: phone link-log on|off");
            if (auto error = m_simulator.device_for_commands())
                return error;
            phones().set_link_log(words[2] == "on");
            return std::nullopt;
        }
        // The other commands act on a phone there is.
        bool known = what == "remove" || what == "pair" || what == "ring" || what == "answer" || what == "hangup"
            || what == "dial" || what == "sms" || what == "range" || what == "signal" || what == "battery" || what == "lacks"
            || what == "data" || what == "default" || what == "reply" || what == "obex-reply" || what == "silent" || what == "speak"
            || what == "truncate" || what == "obex-stall" || what == "module" || what == "syncml" || what == "edit";
        // A word outside this list never reaches the branches below, so the final "lacks" branch
        // is reached only for "lacks".
        if (!known)
            return "unknown phone command '" + what + "' (" + phone_usage + ")";
        if (auto error = m_simulator.device_for_commands())
            return error;
        auto& phones = this->phones();
        Target target;
        // Only the first three words are passed on as the name, so "Orbsync.dll" and "z" are not
        // joined into it.
        if (what == "module") {
            const std::string usage = "usage: phone module NAME Orbsync.dll|Pluvo.dll [z] (z: the manager reaches it through the OrbsyncZ starts)";
            if (words.size() != 4 && words.size() != 5)
                return usage;
            if (words.size() == 5 && words[4] != "z")
                return usage;
            // The name is one word (quoted when it has blanks): more follow it.
            if (auto error = find_target(phones, { words.begin(), words.begin() + 3 }, 2, target))
                return error;
            if (words[3] != "Orbsync.dll" && words[3] != "Pluvo.dll")
                return usage;
            // The "z" route is accepted only together with Orbsync.dll.
            if (words.size() == 5 && words[3] != "Orbsync.dll")
                return std::string("only an Orbsync.dll phone is reached through the OrbsyncZ starts");
            return refused(phones.set_module(target.address, to_utf16(words[3]), words.size() == 5), "set the module of", target);
        }
        // The name is the single word at index 2. substr(7) drops the leading "usage: " from the
        // usage text for the bad-value message.
        if (what == "syncml") {
            const std::string usage = "usage: phone syncml NAME SETTING VALUE (max-msg-size, max-packet, session-id, capacity, forget-anchors yes|no,"
                                      " never-final yes|no, credential, orbsync-z yes|no, sms-utf16 yes|no)";
            if (words.size() != 5)
                return usage;
            if (auto error = find_target(phones, { words.begin(), words.begin() + 3 }, 2, target))
                return error;
            // BadValue gets its own message naming the setting; any other failure goes through
            // refused.
            auto error = phones.set_syncml(target.address, words[3], words[4]);
            if (error == PhoneError::BadValue)
                return "not a SyncML setting of " + target.name + ": " + words[3] + " " + words[4] + " (" + usage.substr(7) + ")";
            return refused(error, "set the SyncML setting of", target);
        }
        if (what == "edit") {
            const std::string usage = "usage: phone edit contact|event|todo add|change|remove NAME [VALUE] (a NAME with blanks in double quotes;"
                                      " VALUE a contact's mobile number, an event's place, a to-do's done|open; change needs one)";
            // Built once and shared by every edit command; the script word "change" maps to the
            // Replace operation.
            static const std::map<std::string, SyncmlKind> kinds { { "contact", SyncmlKind::Contact }, { "event", SyncmlKind::Event }, { "todo", SyncmlKind::Todo } };
            static const std::map<std::string, SyncmlStores::Operation> operations {
                { "add", SyncmlStores::Operation::Add }, { "change", SyncmlStores::Operation::Replace }, { "remove", SyncmlStores::Operation::Delete }
            };
            // remove takes exactly five words and change at least six. add accepts five or more,
            // so its VALUE is optional.
            if (words.size() < 5 || !kinds.count(words[2]) || !operations.count(words[3]) || (words[3] == "remove" && words.size() != 5)
                || (words[3] == "change" && words.size() < 6))
                return usage;
            if (auto error = find_current(phones, target))
                return error;
            auto kind = kinds.at(words[2]);
            auto operation = operations.at(words[3]);
            auto name = to_utf16(words[4]);
            // VALUE is every word from index 5 on, joined, so a place or number with blanks needs
            // no quotes at the end of the line.
            auto value = to_utf16(join_script_words(words, 5));
            SyncmlStores::Outcome outcome {};
            // `outcome` is consulted only when the edit fails.
            if (phones.edit_item(target.address, kind, operation, name, value, &outcome) == PhoneError::None)
                return std::nullopt;
            std::string what_item = (words[2] == "todo" ? std::string("to-do") : words[2]) + " \"" + words[4] + "\"";
            // Failures are explained in order: first a missing item, then an add whose name the
            // phone already holds (compared ignoring case), and anything else as a name or value
            // out of bounds.
            if (outcome == SyncmlStores::Outcome::NotFound)
                return target.name + " holds no " + what_item;
            auto phone = phones.phone(target.address);
            if (operation == SyncmlStores::Operation::Add && phone && holds_named(*phone, kind, name))
                return target.name + " holds the " + what_item + " already";
            return "cannot " + words[3] + " the " + what_item + " on " + target.name + ": a name or value out of bounds (" + usage.substr(7) + ")";
        }
        // The name is joined from word 2 on, so a name at the end of the line needs no quotes.
        if (what == "remove" || what == "pair" || what == "default") {
            if (words.size() < 3)
                return "usage: phone " + what + " NAME";
            if (auto error = find_target(phones, words, 2, target))
                return error;
            // Goes through the device's manager rather than SimulatedPhones, so the result is the
            // manager's own view of the default phone.
            if (what == "default")
                return make_default(m_simulator, target.address, target.name);
            return what == "remove" ? refused(phones.remove_phone(target.address), "remove", target)
                                    : refused(phones.pair(target.address), "pair", target);
        }
        // These six act only on the current phone and never take a name.
        if (what == "reply" || what == "obex-reply" || what == "silent" || what == "speak" || what == "truncate" || what == "obex-stall") {
            if (auto error = find_current(phones, target))
                return error;
            if (what == "obex-stall") {
                const std::string usage = "usage: phone obex-stall N (the next N GETs are answered Continue with nothing in them)";
                auto gets = words.size() == 3 ? script_number(words[2]) : std::nullopt;
                // The count is bounded to 1..1,000,000 before being narrowed to int. truncate and
                // silent use the same bound.
                if (!gets || *gets < 1 || *gets > 1'000'000)
                    return usage;
                return refused(phones.set_stalled_gets(target.address, static_cast<int>(*gets)), "stall the GETs of", target);
            }
            if (what == "truncate") {
                const std::string usage = "usage: phone truncate N (the next download of an LG phone delivers N bytes fewer than it announces)";
                auto bytes = words.size() == 3 ? script_number(words[2]) : std::nullopt;
                if (!bytes || *bytes < 1 || *bytes > 1'000'000)
                    return usage;
                return refused(phones.set_download_shortfall(target.address, static_cast<size_t>(*bytes)), "truncate the next download of", target);
            }
            if (what == "speak")
                return words.size() == 2 ? refused(phones.speak(target.address), "make speak", target) : std::string("usage: phone speak");
            if (what == "silent") {
                const std::string usage = "usage: phone silent [N] (N requests left unanswered, 1 or more; none: until 'phone speak')";
                if (words.size() > 3)
                    return usage;
                // With no N, `requests` stays empty, which the usage text describes as silent
                // until 'phone speak'.
                std::optional<int> requests;
                if (words.size() == 3) {
                    auto number = script_number(words[2]);
                    if (!number || *number < 1 || *number > 1'000'000)
                        return usage;
                    requests = static_cast<int>(*number);
                }
                return refused(phones.set_silent(target.address, requests), "silence", target);
            }
            if (what == "reply") {
                if (words.size() < 3)
                    return std::string("usage: phone reply TEXT (its lines separated by \\n; \"> \" a prompt)");
                // The script writes a reply as the phones' text form writes a field: "\n" between
                // its lines, "\r", "\t" and "\\".
                auto text = PhoneTextForm::unescape(join_script_words(words, 2));
                if (!text)
                    return "not a reply text: " + join_script_words(words, 2) + " (\\n, \\r, \\t and \\\\ are the only escapes)";
                return refused(phones.set_scripted_reply(target.address, to_utf16(*text)), "set the reply of", target);
            }
            // The code must lie in 0x10..0xFF so it fits the uint8_t below. The description is
            // every word from 3 on, and may be empty.
            auto code = words.size() >= 3 ? script_number(words[2]) : std::nullopt;
            if (!code || *code < 0x10 || *code > 0xFF)
                return std::string("usage: phone obex-reply CODE [DESCRIPTION] (CODE a response code with its final bit, as 0xC3)");
            return refused(phones.set_scripted_obex_reply(target.address, { static_cast<uint8_t>(*code), to_utf16(join_script_words(words, 3)) }), "set the OBEX reply of", target);
        }
        // Unlike the other commands, the name here is exactly word 2 and is not joined, because
        // HOSTFILE follows it.
        if (what == "data") {
            if (words.size() != 4)
                return std::string("usage: phone data NAME HOSTFILE (a NAME with blanks in double quotes)");
            auto address = phones.find_by_name(to_utf16(words[2]));
            if (!address)
                return "no phone named \"" + words[2] + "\" (the phones: " + phone_names(phones) + ")";
            target = { *address, name_of(phones, *address) };
            // The host file's path is resolved with m_script_folder before being read.
            auto text = read_host_file(script_host_file(words[3], m_script_folder));
            if (!text)
                return "cannot read the host file " + words[3];
            // The file's identity, PIN, pairing and functions are read but not taken, so that a
            // phone's own stored file serves as it is; any line not understood leaves the phone alone.
            PhoneData data;
            // read reports how many lines it skipped. Any skipped line means set_data is never
            // called, so the phone keeps its old data.
            if (size_t skipped = PhoneTextForm::read(*text, data))
                return std::to_string(skipped) + (skipped == 1 ? " line" : " lines") + " of " + words[3]
                    + " cannot be read as a phone's data (docs/world/phones.md); " + target.name + " is left as it was";
            return refused(phones.set_data(target.address, data), "set the data of", target);
        }
        if (what == "answer" || what == "hangup") {
            if (words.size() != 2)
                return "usage: phone " + what;
            // These share the single-action helpers, whose own settle also honours
            // m_holding_device, so a "then" chain stays held.
            return what == "answer" ? answer() : hang_up();
        }
        if (what == "ring" || what == "dial") {
            // ring accepts an optional caller after the number, while dial takes exactly the
            // number.
            if (words.size() < 3 || (what == "dial" && words.size() != 3))
                return what == "ring" ? std::string("usage: phone ring NUMBER [CALLER]") : std::string("usage: phone dial NUMBER");
            if (auto error = find_current(phones, target))
                return error;
            auto number = to_utf16(words[2]);
            // The caller name joins every word from 3 on, and is empty when none follow.
            return what == "ring" ? refused(phones.ring(target.address, number, to_utf16(join_script_words(words, 3))), "ring", target)
                                  : refused(phones.dial(target.address, number), "dial on", target);
        }
        if (what == "sms") {
            if (words.size() < 4)
                return std::string("usage: phone sms NUMBER TEXT");
            if (auto error = find_current(phones, target))
                return error;
            // The text joins every word after the sender number.
            return refused(phones.receive_sms(target.address, to_utf16(words[2]), to_utf16(join_script_words(words, 3))), "send a message to", target);
        }
        if (what == "range") {
            if (words.size() < 3 || (words[2] != "out" && words[2] != "in"))
                return std::string("usage: phone range out|in [NAME]");
            if (auto error = find_target(phones, words, 3, target))
                return error;
            return refused(phones.set_in_range(target.address, words[2] == "in"), "move", target);
        }
        if (what == "signal" || what == "battery") {
            // The level is checked first, so a bad N gives the usage before any lookup of the
            // phone.
            auto level = words.size() >= 3 ? bars(words[2]) : std::nullopt;
            if (!level)
                return "usage: phone " + what + " N [NAME] (N bars, 0 to " + std::to_string(phone_max_bars) + ")";
            if (auto error = find_target(phones, words, 3, target))
                return error;
            return what == "signal" ? refused(phones.set_signal(target.address, *level), "set the signal of", target)
                                    : refused(phones.set_battery(target.address, *level), "set the battery of", target);
        }
        // lacks
        if (words.size() < 3)
            return "usage: phone lacks FUNCTION [NAME] (" + std::string(function_names) + ")";
        // Reached only for "lacks", because every other known word returned in its own branch
        // above.
        auto function = parse_phone_function(words[2]);
        if (!function)
            return "unknown phone function '" + words[2] + "' (" + function_names + ")";
        if (auto error = find_target(phones, words, 3, target))
            return error;
        return refused(phones.set_lacks(target.address, *function), "change the functions of", target);
    }();
    // Settles after any branch, including errors, unless the device is being held for a chain.
    settle();
    return result;
}

// Read-only: nothing here changes the phones or runs the device.
std::optional<std::string> PhoneCommands::expect(const std::vector<std::string>& words) const
{
    // Sent on before the three-word minimum, because these forms validate their own words.
    if (words.size() >= 2 && (words[1] == "call-audio" || words[1] == "speaker-volume" || words[1] == "phone-calls"))
        return expect_call_audio(words);
    if (words.size() < 3)
        return std::string("usage: expect phone connected|disconnected|idle|ringing|outgoing|active [NAME] | expect phone dtmf DIGITS [NAME]"
                           " | expect phone mode at|obex | expect phone transfer|echo on|off | expect phone contact|event|todo TEXT [absent]"
                           " | expect phone file TEXT | expect phone sms TEXT inbox|sent|absent | expect bt on|off");
    auto& phones = this->phones();
    if (words[1] == "bt") {
        if (words.size() != 3 || (words[2] != "on" && words[2] != "off"))
            return std::string("usage: expect bt on|off");
        std::string found = phones.radio_power() ? "on" : "off";
        if (found != words[2])
            return "expected Bluetooth " + words[2] + ", found " + found;
        return std::nullopt;
    }
    const std::string& state = words[2];
    if (state == "mode") {
        if (words.size() != 4 || (words[3] != "at" && words[3] != "obex"))
            return std::string("usage: expect phone mode at|obex");
        // No mode means no phone is connected.
        auto mode = phones.link_mode();
        if (!mode)
            return "expected the link to the phone in " + words[3] + " mode, found no phone connected";
        if (to_string(*mode) != words[3])
            return "expected the link to the phone in " + words[3] + " mode, found it in " + to_string(*mode) + " mode";
        return std::nullopt;
    }
    if (state == "transfer" || state == "echo") {
        if (words.size() != 4 || (words[3] != "on" && words[3] != "off"))
            return "usage: expect phone " + state + " on|off";
        auto found = state == "transfer" ? phones.link_transfer_mode() : phones.link_echo();
        std::string what = state == "transfer" ? "the phone's file-transfer mode " : "the phone's echo ";
        if (!found)
            return "expected " + what + words[3] + ", found no phone connected";
        if ((*found ? "on" : "off") != words[3])
            return "expected " + what + words[3] + ", found it " + (*found ? "on" : "off");
        return std::nullopt;
    }
    if (state == "contact" || state == "event" || state == "todo" || state == "file") {
        // "absent" at the end: the phone holds none (not for files).
        bool absent = state != "file" && words.size() >= 5 && words.back() == "absent";
        if (words.size() < 4)
            return "usage: expect phone " + state + (state == "file" ? " TEXT" : " TEXT [absent]");
        // Drops a trailing "absent" so it is not joined into the searched text.
        std::vector<std::string> text_words(words.begin(), words.end() - (absent ? 1 : 0));
        return expect_data(phones, state, to_utf16(join_script_words(text_words, 3)), absent ? "absent" : "");
    }
    if (state == "sms") {
        // The box is always the last word. Requiring five words leaves at least one word of text
        // between index 3 and the box.
        const std::string& box = words.back();
        if (words.size() < 5 || (box != "inbox" && box != "sent" && box != "absent"))
            return std::string("usage: expect phone sms TEXT inbox|sent|absent");
        return expect_data(phones, state, to_utf16(join_script_words({ words.begin(), words.end() - 1 }, 3)), box);
    }
    if (state == "connected" || state == "disconnected") {
        auto linked = phones.connected_phone();
        std::string linked_name = linked ? name_of(phones, *linked) : std::string();
        bool met = false;
        std::string wanted = state == "connected" ? "a phone connected" : "no phone connected";
        if (words.size() > 3) {
            Target target;
            if (auto error = find_target(phones, words, 3, target))
                return error;
            // With a name, "connected" passes only if that phone is the linked one, and
            // "disconnected" passes if it is not, even while another phone is connected.
            met = (linked == target.address) == (state == "connected");
            wanted = target.name + " " + state;
        } else {
            // Without a name, any connected phone satisfies "connected", and only no link at all
            // satisfies "disconnected".
            met = linked.has_value() == (state == "connected");
        }
        if (!met)
            return "expected " + wanted + ", found " + (linked ? linked_name + " connected" : "no phone connected");
        return std::nullopt;
    }
    // The script word "ringing" checks for CallState::Incoming.
    static const std::map<std::string, CallState> call_states {
        { "idle", CallState::Idle }, { "ringing", CallState::Incoming }, { "outgoing", CallState::Outgoing }, { "active", CallState::Active }
    };
    bool dtmf = state == "dtmf";
    auto call_state = call_states.find(state);
    if (!dtmf && call_state == call_states.end())
        return "expect phone " + state + " is not known (connected, disconnected, idle, ringing, outgoing, active or dtmf DIGITS)";
    if (dtmf && words.size() < 4)
        return std::string("usage: expect phone dtmf DIGITS [NAME]");
    Target target;
    // For dtmf, word 3 holds the digits, so the name starts one word later.
    if (auto error = find_target(phones, words, dtmf ? 4 : 3, target))
        return error;
    auto world = phones.world_of(target.address);
    if (!world)
        return "no phone named \"" + target.name + "\" any more";
    auto& call = world->call;
    // The whole heard sequence must equal the digits exactly. "12" does not pass when "123" was
    // heard.
    if (dtmf) {
        // The tones the far party heard during the call under way, all of them in order.
        if (to_utf8(call.dtmf_heard) != words[3])
            return "expected " + target.name + "'s far party to have heard the tones " + words[3] + ", found "
                + (call.dtmf_heard.empty() ? std::string("none") : to_utf8(call.dtmf_heard)) + " (its call " + describe_phone_call(call) + ")";
        return std::nullopt;
    }
    if (call.state != call_state->second)
        return "expected " + target.name + "'s call " + state + ", found " + describe_phone_call(call);
    return std::nullopt;
}

// Called only from expect, which has already checked the second word.
std::optional<std::string> PhoneCommands::expect_call_audio(const std::vector<std::string>& words) const
{
    auto& phones = this->phones();
    const std::string& what = words[1];
    if (what == "speaker-volume") {
        // The volume the device's manager was last asked for; a device that never asked has none.
        auto wanted = words.size() == 3 ? script_number(words[2]) : std::nullopt;
        // Bounded by the loudest volume the manager sets, 0 to 15.
        if (!wanted || *wanted < 0 || *wanted > loudest_speaker_volume)
            return "usage: expect speaker-volume N (0 to " + std::to_string(loudest_speaker_volume) + ")";
        // Tells a volume never set apart from one set to 0, which speaker_volume alone could not.
        if (!phones.speaker_volume_set())
            return "expected the speaker's volume " + words[2] + ", found it never set since the device started";
        if (phones.speaker_volume() != *wanted)
            return "expected the speaker's volume " + words[2] + ", found " + std::to_string(phones.speaker_volume());
        return std::nullopt;
    }
    Target target;
    if (what == "call-audio") {
        if (words.size() < 3 || (words[2] != "device" && words[2] != "phone"))
            return std::string("usage: expect call-audio device|phone [NAME]");
        if (auto error = find_target(phones, words, 3, target))
            return error;
        auto world = phones.world_of(target.address);
        if (!world)
            return "no phone named \"" + target.name + "\" any more";
        std::string expected = "expected the sound of " + target.name + "'s call on the " + (words[2] == "device" ? "device" : "handset");
        // An idle phone fails the check whichever side was expected.
        if (world->call.state == CallState::Idle)
            return expected + ", found no call";
        if (world->call.audio_on_device != (words[2] == "device"))
            return expected + ", found it on the " + (world->call.audio_on_device ? "device" : "handset") + " (the call "
                + describe_phone_call(world->call) + ")";
        return std::nullopt;
    }
    // phone-calls dialled|received|missed NUMBER...: the newest entries of that list of the
    // current phone, newest first.
    static const std::map<std::string, CallList> lists {
        { "dialled", CallList::Dialled }, { "received", CallList::Received }, { "missed", CallList::Missed }
    };
    // Needs at least one number, so fewer than four words gives the usage.
    auto list = words.size() >= 4 ? lists.find(words[2]) : lists.end();
    if (list == lists.end())
        return std::string("usage: expect phone-calls dialled|received|missed NUMBER... (the newest first)");
    if (auto error = find_current(phones, target))
        return error;
    auto phone = phones.phone(target.address);
    if (!phone)
        return "no phone named \"" + target.name + "\" any more";
    std::vector<std::string> found;
    for (auto& call : phone->calls) {
        if (call.list == list->second)
            found.push_back(to_utf8(call.number));
    }
    std::vector<std::string> wanted(words.begin() + 3, words.end());
    // A prefix test: the newest-first list only has to begin with the wanted numbers. For example,
    // found 555, 123, 999 against wanted 555 123 passes.
    if (found.size() >= wanted.size() && std::equal(wanted.begin(), wanted.end(), found.begin()))
        return std::nullopt;
    // The list as it begins, as long as the expectation and one more.
    std::string newest;
    // Shows at most wanted.size() + 1 entries, adding ", ..." when more remain. With two wanted
    // and five found, three are shown and then the ellipsis.
    for (size_t i = 0; i < found.size() && i <= wanted.size(); ++i)
        newest += (i ? ", " : "") + found[i];
    if (found.size() > wanted.size() + 1)
        newest += ", ...";
    return "expected " + target.name + "'s " + words[2] + " calls to begin with " + join_script_words(wanted, 0) + " (the newest first), found "
        + (found.empty() ? std::string("none") : newest);
}

// The shared path for the single-action helpers: check the device, take the current phone, run the
// action, report through refused, then settle.
std::optional<std::string> PhoneCommands::on_current_phone(const char* what, const std::function<PhoneError(SimulatedPhones&, PhoneAddress)>& action)
{
    if (auto error = m_simulator.device_for_commands())
        return error;
    Target target;
    if (auto error = find_current(phones(), target))
        return error;
    auto error = refused(action(phones(), target.address), what, target);
    settle();
    return error;
}

// Rings with the current phone's first contact number, or the fallback number, and passes no
// caller name.
std::optional<std::string> PhoneCommands::ring_from_contact()
{
    return on_current_phone("ring", [](SimulatedPhones& phones, PhoneAddress phone) {
        return phones.ring(phone, contact_number(phones.phone(phone)));
    });
}

std::optional<std::string> PhoneCommands::answer()
{
    return on_current_phone("answer on", [](SimulatedPhones& phones, PhoneAddress phone) { return phones.answer(phone); });
}

std::optional<std::string> PhoneCommands::hang_up()
{
    return on_current_phone("hang up on", [](SimulatedPhones& phones, PhoneAddress phone) { return phones.hang_up(phone); });
}

// Uses the same number choice as ring_from_contact, with the fixed sample text as the message.
std::optional<std::string> PhoneCommands::sms_from_contact()
{
    return on_current_phone("send a message to", [](SimulatedPhones& phones, PhoneAddress phone) {
        return phones.receive_sms(phone, contact_number(phones.phone(phone)), sample_sms_text);
    });
}

// Flips the current range state. A phone with no world state gives UnknownPhone instead of being
// moved.
std::optional<std::string> PhoneCommands::toggle_range()
{
    return on_current_phone("move", [](SimulatedPhones& phones, PhoneAddress phone) {
        auto world = phones.world_of(phone);
        return world ? phones.set_in_range(phone, !world->in_range) : PhoneError::UnknownPhone;
    });
}

} // namespace kivo
