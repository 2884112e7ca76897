/*
 * Builds a simulated phone's data from a fixed table of handset models. phone_of matches the
 * identity's model against the table, or matches a generic entry for any unlisted model whose
 * maker is "LG", and copies the model's modem identity, features, character sets, module, link
 * timing, OBEX targets and default IMEI into a new PhoneData. The SyncML stores follow from the
 * module through syncml_stores. add_sample_data then fills in contacts, SIM entries, events,
 * to-dos and messages, and lays out files in the shape the model's family keeps them: LgStore's
 * numbered folders, the object-store folders SharpModel gives, or plain folders.
 */
#include "world/phones/data/HandsetModels.h"

#include "platform/include/kernel/WideText.h"
#include "world/phones/data/SampleTime.h"
#include "world/phones/data/SharpModel.h"

#include <algorithm>

namespace kivo {

namespace {

// One row of the model table. Fields left out of a row take their defaults, so only rows that list
// an IMEI give one.
struct Model {
    std::u16string_view maker;
    std::u16string_view model;
    // What ATI answers: the Sharp driver tells its models apart by its first 14 characters.
    std::u16string_view modem_identity;
    std::vector<int> features;
    std::vector<std::string> charsets;
    std::u16string_view module;
    LinkTiming link;
    std::vector<std::string> obex_targets;
    // The IMEI a phone of the model gets when none is given.
    std::u16string_view imei {};
};

// Built on first use and kept for the program's life, so phone_of and known_models can hand out
// references and views into it. known_models lists the names in this order.
const std::vector<Model>& models()
{
    static const std::vector<Model> all {
        { u"SHARP", u"GXT15", u"SHARP GX Mdm 4 Ver 2.10", { 17 }, { "IRA", "GSM", "UCS2" }, u"", { 30, 115200 }, {}, u"353710010015003" },
        { u"SHARP", u"GXT25", u"SHARP GX Mdm 4 Ver 2.31", { 17 }, { "IRA", "GSM", "UCS2" }, u"", { 30, 115200 }, {}, u"353710010025002" },
        { u"SHARP", u"GXT300", u"0003 SHARP mdm Ver 1.05", { 17 }, { "IRA", "GSM", "UCS2" }, u"", { 30, 115200 }, {}, u"354012030003005" },
        { u"SHARP", u"GX31", u"SHARP GX mdm 3 Ver 1.20", { 17, 19 }, { "IRA", "GSM", "UCS2" }, u"", { 30, 115200 }, {}, u"353710010031000" },
        { u"LG", u"KG290", u"LG KG290", {}, { "IRA", "GSM", "UCS2", "HEX", "UTF-8" }, u"", { 40, 115200 }, {} },
        { u"LG", u"G7050", u"LG G7050", {}, { "IRA", "GSM", "UCS2", "HEX" }, u"", { 40, 57600 }, {} },
        { u"LG", u"C3", u"LG C3", {}, { "IRA", "GSM", "UCS2", "HEX", "UTF-8" }, u"", { 40, 115200 }, {} },
        { u"SAMSUNG", u"SGH-G608", u"SAMSUNG SGH-G608", {}, { "IRA", "GSM", "UCS2", "UTF-8" }, u"Orbsync.dll", { 25, 230400 }, { "SYNCML-SYNC", "PBAP" } },
        { u"NOKIA", u"5500", u"Nokia 5500 Sport", {}, { "IRA", "GSM", "UCS2", "UTF-8" }, u"Pluvo.dll", { 25, 230400 }, { "SYNCML-SYNC", "PBAP" } },
    };
    return all;
}

// A text field of the given type; its number and date stay at their defaults.
ContactField text(int type, std::u16string value)
{
    return { type, std::move(value) };
}

// A numeric field: the value goes in the third member and the text stays empty.
ContactField number(int type, int value)
{
    return { type, {}, value };
}

// Whose files a phone holds, and where: LG's numbered folders, a Sharp model's object store.
enum class Family {
    Plain,
    Lg,
    Sharp,
};

// Contacts as a handset keeps them: names in parts, several numbers, e-mail, a note, an address
// in parts, a group, a picture and a melody (numbers), and a birthday (a date).

void add_sample_data(PhoneData& phone, Family family)
{
    // Field type numbers used by the sample contacts. Each contact is a list of such fields, and
    // any type may be left out, as the third contact has no e-mail.
    constexpr int full_name = 15, family_name = 16, given_name = 17, mobile = 2, work = 3, home = 5, note = 8;
    constexpr int group = 14, own_melody = 31, preset_melody = 32, photo = 33, home_email = 48, work_email = 49;
    constexpr int work_street = 22, work_city = 23, work_region = 24, work_code = 25, work_country = 26, birthday = 13;
    // The birthday carries a date rather than text, so it is built on its own and its date is set
    // afterwards.
    ContactField born { birthday, {} };
    born.date = PhoneTime { 1988, 4, 17, 0, 0, 0 };
    // Assignment replaces whatever the phone held, so contacts, SIM entries, events, to-dos and
    // messages are the same for every model; only the files below differ by family.
    phone.contacts = {
        { 1, "1", { text(full_name, u"Mei Lin Wu"), text(family_name, u"Wu"), text(given_name, u"Mei Lin"), text(mobile, u"13800138000"), text(work, u"0755-2683-1100"), text(home_email, u"meilin@example.net"), number(group, 2), number(photo, 4), number(preset_melody, 7), born } },
        { 1, "2", { text(full_name, u"Tomás Ortega"), text(family_name, u"Ortega"), text(given_name, u"Tomás"), text(home, u"+34 91 555 0134"), text(work_email, u"t.ortega@example.org"), text(note, u"Meets on Thursdays; bring the plans"), text(work_street, u"Calle Mayor 5"), text(work_city, u"Madrid"), text(work_region, u""), text(work_code, u"28013"), text(work_country, u"Spain"), number(group, 1), number(own_melody, 3) } },
        { 1, "3", { text(full_name, u"王小明"), text(given_name, u"小明"), text(family_name, u"王"), text(mobile, u"0912345678") } },
    };
    phone.sim = {
        { 1, u"+8613912345678", u"Office" },
        { 2, u"10086", u"Voicemail" },
        { 3, u"0912345678", u"小明" },
    };
    phone.events = {
        { "11", sample_time(12, 14, 9, 30), sample_time(12, 14, 10, 30), sample_time(12, 14, 9, 15), u"Room 4", u"Project review" },
        { "12", sample_time(12, 18, 19, 0), sample_time(12, 18, 22, 0), std::nullopt, u"Harbour Grill", u"Dinner with Tomás" },
        { "13", sample_time(12, 31, 23, 0), sample_time(1, 1, 1, 0), sample_time(12, 31, 22, 0), u"", u"New year's eve" },
    };
    // sample_time always gives the sample year. The New Year's Eve event runs past midnight into 1
    // January, so its end is moved to the next year by hand; without this it would end before it
    // starts.
    phone.events.back().end.year = 2027;
    phone.todos = {
        { "21", sample_time(12, 20, 18, 0), 1, false, u"Renew the car insurance" },
        { "22", std::nullopt, 3, true, u"Call the plumber" },
    };
    phone.messages = {
        { true, 1, sample_time(12, 10, 9, 12), u"13800138000", u"See you at 10 in room 4.", false },
        { true, 2, sample_time(12, 11, 20, 2), u"0912345678", u"明天見！", true },
        { false, 3, sample_time(12, 10, 9, 20), u"13800138000", u"Fine, room 4 it is." },
    };
    // Top folders carrying folder numbers 1 and 2 (their last member) are what LgStore counts as
    // numbered folders, and the files sit directly inside them. Returning here keeps the other
    // layouts off the phone.
    if (family == Family::Lg) {
        // The handset's numbered folders.
        phone.add_file({ u"/Images", true, 0, sample_time(9, 1, 8, 0), true, {}, 1 });
        phone.add_file({ u"/Sounds", true, 0, sample_time(9, 1, 8, 0), true, {}, 2 });
        phone.add_file({ u"/Images/sunset.jpg", false, 58'312, sample_time(11, 3, 18, 21), true, "image/jpeg", 1 });
        phone.add_file({ u"/Sounds/bell.mid", false, 2'104, sample_time(10, 1, 8, 0), true, "audio/midi", 2 });
        phone.add_file({ u"/Sounds/song.mp3", false, 1'850'000, sample_time(10, 9, 21, 40), true, "audio/mpeg", 3 });
        return;
    }
    // SharpModel::of looks at the phone's maker, which phone_of keeps as given. A Sharp-family
    // model under another maker name therefore gets no SharpModel and falls through to the plain
    // layout below, without the two extra contacts.
    auto model = SharpModel::of(phone);
    if (family == Family::Sharp && model) {
        // Japanese names as the handsets write them: kanji and full-width kana, and full-width Latin.
        phone.contacts.push_back({ 1, "4", { text(full_name, u"山田　ハナコ"), text(family_name, u"山田"), text(given_name, u"ハナコ"), text(mobile, u"090-1234-5678"), text(home_email, u"hanako@example.jp") } });
        phone.contacts.push_back({ 1, "5", { text(full_name, u"ＴＡＫＡＨＡＳＨＩ　Ｋｅｎ"), text(family_name, u"ＴＡＫＡＨＡＳＨＩ"), text(given_name, u"Ｋｅｎ"), text(work, u"03-5555-0101") } });
        // The files lie in the folders of the model's object store, with the types it keeps.
        auto folder = [&](std::string_view word) { return std::u16string(model->folder_of_type_word(word)->path) + u"/"; };
        // Every type word looked up here is in the model's folder list, so the folder lambda never
        // gets null. The newer generation has separate picture, photo and sound folders; the older
        // one puts pictures and photos both in its image folder and sounds in audio. For a GXT300
        // the first file lands at "/Picture/sunset.jpg", for a GXT15 at "/Image/sunset.jpg".
        bool newer = model->newer_generation();
        auto pictures = folder(newer ? "picture" : "image");
        auto photos = folder(newer ? "photo" : "image");
        auto sounds = folder(newer ? "sound" : "audio");
        phone.add_file({ pictures + u"sunset.jpg", false, 58'312, sample_time(11, 3, 18, 21), true, "image/jpeg", 12 });
        phone.add_file({ photos + u"garden.jpg", false, 44'007, sample_time(11, 9, 7, 55), true, "image/jpeg", 13 });
        phone.add_file({ pictures + u"Tom & Jerry.gif", false, 9'410, sample_time(11, 12, 12, 30), true, "image/gif", 14 });
        phone.add_file({ sounds + u"bell.mid", false, 2'104, sample_time(10, 1, 8, 0), true, "audio/x-midi", 21 });
        phone.add_file({ folder("video") + u"bay.3gp", false, 402'775, sample_time(9, 28, 17, 5), true, "video/3gpp", 31 });
        return;
    }
    // Every other phone, and a Sharp-family model whose maker is not "SHARP", gets fixed plain
    // paths; no folder items are added for them.
    phone.add_file({ u"/Pictures/sunset.jpg", false, 58'312, sample_time(11, 3, 18, 21), true, "image/jpeg", 12 });
    phone.add_file({ u"/Pictures/garden.jpg", false, 44'007, sample_time(11, 9, 7, 55), true, "image/jpeg", 13 });
    phone.add_file({ u"/Sounds/bell.mid", false, 2'104, sample_time(10, 1, 8, 0), true, "audio/midi", 21 });
    phone.add_file({ u"/Video/bay.3gp", false, 402'775, sample_time(9, 28, 17, 5), true, "video/3gpp", 31 });
}

// An LG phone of a model not listed comes as LG's phones do.
const Model& other_lg_model()
{
    // Empty model and modem identity: phone_of then builds the modem identity from "LG " and the
    // phone's own model name.
    static const Model model { u"LG", u"", u"", {}, { "IRA", "GSM", "UCS2", "HEX", "UTF-8" }, u"", { 40, 115200 }, {} };
    return model;
}

} // namespace

// The model name must match exactly, case included, but the maker test for the fallback ignores
// case. Maker "lg" with model "X1" gets the generic entry, while maker "SHARP" with an unlisted
// model gets nothing.
std::optional<PhoneData> HandsetModels::phone_of(const PhoneIdentity& identity)
{
    auto& all = models();
    auto known = std::find_if(all.begin(), all.end(), [&](const Model& model) { return model.model == identity.model; });
    if (known == all.end() && !equals_ignoring_case(identity.maker, u"LG"))
        return std::nullopt;
    auto& model = known == all.end() ? other_lg_model() : *known;
    PhoneData phone;
    phone.identity = identity;
    // A maker given in the identity wins over the model's.
    if (phone.identity.maker.empty())
        phone.identity.maker = model.maker;
    // Only the generic entry has an empty modem identity, so this builds "LG X1" for an unlisted
    // model "X1".
    phone.modem.identity = model.modem_identity.empty() ? u"LG " + identity.model : std::u16string(model.modem_identity);
    phone.features = model.features;
    phone.charsets = model.charsets;
    phone.module = model.module;
    // Depends on the module just copied; models without a module get the default store names.
    phone.syncml.stores = syncml_stores(model.module);
    phone.link = model.link;
    phone.obex_targets = model.obex_targets;
    // Only the rows for Sharp models carry an IMEI, so other phones keep an empty one unless the
    // identity gave one.
    if (phone.identity.imei.empty())
        phone.identity.imei = model.imei;
    // The family comes from the table's maker, not the identity's, so the file layout follows the
    // model even when the maker was given in another spelling.
    Family family = Family::Plain;
    if (model.maker == u"LG")
        family = Family::Lg;
    else if (model.maker == u"SHARP")
        family = Family::Sharp;
    add_sample_data(phone, family);
    return phone;
}

// Module names compare without regard to case; an empty or unknown module gives
// default-constructed store names.
SyncmlStoreNames HandsetModels::syncml_stores(std::u16string_view module)
{
    if (equals_ignoring_case(module, u"Orbsync.dll"))
        return { "Contacts", "Agenda", "Tasks", "" };
    if (equals_ignoring_case(module, u"Pluvo.dll"))
        return { "Contacts", "Calendar", "Calendar", "SMS" };
    return {};
}

// Names are returned in table order. The generic LG entry has no name and is not listed.
std::vector<std::u16string> HandsetModels::known_models()
{
    std::vector<std::u16string> names;
    for (auto& model : models())
        names.emplace_back(model.model);
    return names;
}

} // namespace kivo
