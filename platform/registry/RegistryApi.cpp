/*
 * Carries out the platform's registry calls on the Registry component of the current device. Each
 * call takes the tree's lock, turns the HKEY into a node through resolve (one of three predefined
 * roots, or a RegistryKey handle of the calling process) and refuses a missing or deleted node
 * through usable before touching it. Paths and names are checked before the lock is taken. Calls
 * that change the tree call note_change so that an orderly stop writes it out, while RegFlushKey
 * writes at once. Opening and creating put a new RegistryKey into the process's handle table after
 * the lock is released, and RegCloseKey takes it out.
 */
#include "platform/include/registry/RegistryApi.h"

#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryKey.h"

#include <cstring>
#include <optional>
#include <vector>

using namespace kivo;

namespace {

// Longest value name is_valid_name accepts; the file reader keeps the same limit of 255 units.
constexpr size_t max_name_length = 255;

Device& device()
{
    return Device::current();
}

Registry& registry()
{
    return device().component<Registry>();
}

// Anything other than the three predefined keys is taken for a handle and looked up in the handle
// table.
std::optional<Registry::Root> predefined_root(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT)
        return Registry::Root::ClassesRoot;
    if (key == HKEY_CURRENT_USER)
        return Registry::Root::CurrentUser;
    if (key == HKEY_LOCAL_MACHINE)
        return Registry::Root::LocalMachine;
    return std::nullopt;
}

// The key an HKEY of the calling process stands for, or null for a closed or foreign handle.
std::shared_ptr<RegistryNode> resolve(Registry& tree, HKEY key)
{
    if (auto root = predefined_root(key))
        return tree.root(*root);
    // A handle that holds no RegistryKey of this process gives null, which usable turns into
    // ERROR_INVALID_HANDLE.
    auto open = device().handles().resolve_as<RegistryKey>(reinterpret_cast<HANDLE>(key), Process::current());
    return open ? open->node() : nullptr;
}

// The key to work on and the error to answer when there is none (a deleted key, a bad handle).
LONG usable(const std::shared_ptr<RegistryNode>& node)
{
    if (!node)
        return ERROR_INVALID_HANDLE;
    // A handle can still hold a node that reports itself deleted; every call on such a key answers
    // ERROR_KEY_DELETED.
    if (node->deleted())
        return ERROR_KEY_DELETED;
    return ERROR_SUCCESS;
}

// Only value names are checked here; an empty name is allowed and stands for the key's default
// value. A name of 256 units is refused.
bool is_valid_name(std::u16string_view name)
{
    if (name.size() > max_name_length)
        return false;
    // A line break could not be kept in the registry's file.
    for (char16_t c : name) {
        if (c == u'\r' || c == u'\n')
            return false;
    }
    return true;
}

// The names of a subkey path; a leading backslash (and any doubled one) is tolerated.
std::optional<std::vector<std::u16string_view>> split_path(LPCWSTR sub_key)
{
    // A null path gives no names, so the call works on the key itself. Example: "\a\\b\" gives "a"
    // and "b", since empty pieces are dropped. The views point into the caller's string and are
    // only good during the call.
    std::vector<std::u16string_view> names;
    if (!sub_key)
        return names;
    std::u16string_view rest(sub_key);
    while (!rest.empty()) {
        size_t separator = rest.find(u'\\');
        auto name = rest.substr(0, separator);
        if (!name.empty()) {
            // One bad name makes the whole path bad, and the caller answers
            // ERROR_INVALID_PARAMETER.
            if (!RegistryNode::is_valid_key_name(name))
                return std::nullopt;
            names.push_back(name);
        }
        if (separator == std::u16string_view::npos)
            break;
        rest.remove_prefix(separator + 1);
    }
    return names;
}

// A null value name is the same as an empty one: the key's default value.
std::u16string_view value_name_of(LPCWSTR name)
{
    return name ? std::u16string_view(name) : std::u16string_view();
}

LONG hand_out(std::shared_ptr<RegistryNode> node, PHKEY result)
{
    // Every open or create gets a handle of its own, even for a predefined root or a key already
    // open.
    HANDLE handle = device().handles().insert(std::make_shared<RegistryKey>(std::move(node)), Process::current());
    *result = reinterpret_cast<HKEY>(handle);
    return ERROR_SUCCESS;
}

// The subkey below `base`, or null when a name on the way is missing; `base` itself for no names.
std::shared_ptr<RegistryNode> walk(std::shared_ptr<RegistryNode> node, const std::vector<std::u16string_view>& names)
{
    for (auto name : names) {
        node = node->child(name);
        if (!node)
            return nullptr;
    }
    return node;
}

// Copies a name with its terminating zero into a buffer of `room` characters; the count excludes it.
LONG copy_name(std::u16string_view name, LPWSTR buffer, LPDWORD chars)
{
    if (!buffer || !chars)
        return ERROR_INVALID_PARAMETER;
    // On entry *chars is the buffer's size including the zero; on return it is the name's length
    // without it. Example: for "abc", 3 is too small, so *chars stays 3 and ERROR_MORE_DATA is
    // answered, and 4 copies the name and its zero.
    if (*chars < name.size() + 1) {
        *chars = static_cast<DWORD>(name.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, name.data(), name.size() * sizeof(char16_t));
    buffer[name.size()] = 0;
    *chars = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The platform's rule for a value's data: with no buffer only the size is told; a buffer that is
// too small gets nothing and ERROR_MORE_DATA with the size needed.
LONG copy_data(const RegistryNode::Value& value, LPDWORD type, LPBYTE data, LPDWORD data_size)
{
    if (data && !data_size)
        return ERROR_INVALID_PARAMETER;
    // The type is told even when the data then does not fit.
    if (type)
        *type = value.type;
    if (!data_size)
        return ERROR_SUCCESS;
    DWORD needed = static_cast<DWORD>(value.data.size());
    DWORD room = *data_size;
    *data_size = needed;
    if (!data)
        return ERROR_SUCCESS;
    // Example: a value of 6 bytes with *data_size of 4 leaves the buffer untouched, sets
    // *data_size to 6 and answers ERROR_MORE_DATA.
    if (room < needed)
        return ERROR_MORE_DATA;
    if (needed)
        std::memcpy(data, value.data.data(), needed);
    return ERROR_SUCCESS;
}

} // namespace

LONG RegCreateKeyEx(HKEY key, LPCWSTR sub_key, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
    LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    auto names = split_path(sub_key);
    if (!names)
        return ERROR_INVALID_PARAMETER;
    auto& tree = registry();
    std::shared_ptr<RegistryNode> node;
    bool created = false;
    {
        std::lock_guard guard(tree.lock());
        node = resolve(tree, key);
        if (LONG error = usable(node))
            return error;
        // Each name is opened when it exists and made when it does not. The disposition says
        // REG_CREATED_NEW_KEY when any level was made.
        for (auto name : *names) {
            bool made = false;
            node = node->add_child(name, made);
            created = created || made;
        }
        if (created)
            tree.note_change();
    }
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return hand_out(std::move(node), result);
}

LONG RegOpenKeyEx(HKEY key, LPCWSTR sub_key, DWORD, REGSAM, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    auto names = split_path(sub_key);
    if (!names)
        return ERROR_INVALID_PARAMETER;
    auto& tree = registry();
    std::shared_ptr<RegistryNode> node;
    {
        std::lock_guard guard(tree.lock());
        node = resolve(tree, key);
        if (LONG error = usable(node))
            return error;
        // A missing name anywhere on the path answers ERROR_FILE_NOT_FOUND, and no handle is given
        // out.
        node = walk(std::move(node), *names);
        if (!node)
            return ERROR_FILE_NOT_FOUND;
    }
    return hand_out(std::move(node), result);
}

LONG RegCloseKey(HKEY key)
{
    // The predefined keys are never closed; closing one just succeeds.
    if (predefined_root(key))
        return ERROR_SUCCESS;
    auto& process = Process::current();
    auto& handles = device().handles();
    // The handle is checked first so that a foreign or wrong handle answers ERROR_INVALID_HANDLE
    // rather than being closed.
    if (!handles.resolve_as<RegistryKey>(reinterpret_cast<HANDLE>(key), process))
        return ERROR_INVALID_HANDLE;
    handles.close(reinterpret_cast<HANDLE>(key), process);
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, LPCWSTR value_name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD data_size)
{
    auto& tree = registry();
    std::lock_guard guard(tree.lock());
    auto node = resolve(tree, key);
    if (LONG error = usable(node))
        return error;
    // The planned failure comes after the handle check but before the lookup, so it fires even for
    // a value that does not exist. Each such read uses up one of its count, and the caller's
    // buffers are not touched.
    if (LONG planned = tree.value_read_error(value_name_of(value_name)))
        return planned;
    auto* value = node->value(value_name_of(value_name));
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    return copy_data(*value, type, data, data_size);
}

LONG RegSetValueEx(HKEY key, LPCWSTR value_name, DWORD, DWORD type, const BYTE* data, DWORD data_size)
{
    auto name = value_name_of(value_name);
    if (!is_valid_name(name) || (!data && data_size))
        return ERROR_INVALID_PARAMETER;
    std::vector<uint8_t> bytes(data, data + data_size);
    // A text is kept with its terminating zero, so that a reader always finds one.
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // An odd byte count cannot be UTF-16 text.
        if (bytes.size() % 2)
            return ERROR_INVALID_PARAMETER;
        // Example: "ab" given as 61 00 62 00 gets 00 00 appended and is kept as 6 bytes; data that
        // already ends in two zero bytes is kept as given.
        if (bytes.size() < 2 || bytes[bytes.size() - 1] || bytes[bytes.size() - 2])
            bytes.insert(bytes.end(), { 0, 0 });
    }
    // The bytes are made before the lock is taken, so a refused value never touches the tree.
    auto& tree = registry();
    std::lock_guard guard(tree.lock());
    auto node = resolve(tree, key);
    if (LONG error = usable(node))
        return error;
    node->set_value(name, type, std::move(bytes));
    tree.note_change();
    return ERROR_SUCCESS;
}

LONG RegDeleteValue(HKEY key, LPCWSTR value_name)
{
    auto& tree = registry();
    std::lock_guard guard(tree.lock());
    auto node = resolve(tree, key);
    if (LONG error = usable(node))
        return error;
    if (!node->remove_value(value_name_of(value_name)))
        return ERROR_FILE_NOT_FOUND;
    tree.note_change();
    return ERROR_SUCCESS;
}

LONG RegDeleteKey(HKEY key, LPCWSTR sub_key)
{
    auto names = split_path(sub_key);
    if (!names)
        return ERROR_INVALID_PARAMETER;
    // The key itself or a root cannot be deleted this way.
    if (names->empty())
        return ERROR_INVALID_PARAMETER;
    // The last name is removed from the key reached by walking the names before it.
    auto last = names->back();
    names->pop_back();
    auto& tree = registry();
    std::lock_guard guard(tree.lock());
    auto node = resolve(tree, key);
    if (LONG error = usable(node))
        return error;
    auto parent = walk(std::move(node), *names);
    // A missing parent or a missing last name both answer ERROR_FILE_NOT_FOUND.
    if (!parent || !parent->remove_child(last))
        return ERROR_FILE_NOT_FOUND;
    tree.note_change();
    return ERROR_SUCCESS;
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPWSTR name, LPDWORD name_chars, LPDWORD, LPWSTR key_class,
    LPDWORD class_chars, PFILETIME last_write)
{
    auto& tree = registry();
    std::lock_guard guard(tree.lock());
    auto node = resolve(tree, key);
    if (LONG error = usable(node))
        return error;
    // Subkeys are counted in the order child_at gives, and an index past the last answers
    // ERROR_NO_MORE_ITEMS.
    auto child = node->child_at(index);
    if (!child)
        return ERROR_NO_MORE_ITEMS;
    // When the name does not fit, the call returns before the class and time are filled in.
    if (LONG error = copy_name(child->name(), name, name_chars))
        return error;
    // Keys have no class; the time of the last write is not kept.
    if (key_class && class_chars && *class_chars)
        key_class[0] = 0;
    if (class_chars)
        *class_chars = 0;
    if (last_write)
        *last_write = {};
    return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY key, DWORD index, LPWSTR name, LPDWORD name_chars, LPDWORD, LPDWORD type, LPBYTE data,
    LPDWORD data_size)
{
    auto& tree = registry();
    std::lock_guard guard(tree.lock());
    auto node = resolve(tree, key);
    if (LONG error = usable(node))
        return error;
    auto* value = node->value_at(index);
    if (!value)
        return ERROR_NO_MORE_ITEMS;
    // The name is copied first; if it does not fit, the data buffer is left as it was.
    if (LONG error = copy_name(value->name, name, name_chars))
        return error;
    return copy_data(*value, type, data, data_size);
}

LONG RegFlushKey(HKEY key)
{
    auto& tree = registry();
    {
        // The lock is released before flush because flush takes the same lock itself. Whatever key
        // is given, the whole tree is written.
        std::lock_guard guard(tree.lock());
        if (LONG error = usable(resolve(tree, key)))
            return error;
    }
    // A flush fails when the flash has no room, a step of the write fails, or a planned power cut
    // comes.
    if (!tree.flush())
        return ERROR_GEN_FAILURE;
    return ERROR_SUCCESS;
}
