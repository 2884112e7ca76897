// What the pairing screens make of a device record: its name within its field, its address text
// and the status line of a found device.

#include "phone/screens/DeviceText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

TEST(DeviceText, NameAddressAndFoundLine)
{
    DeviceRecord device {};
    device.addressHigh = 0x0022;
    device.addressLow = 0x4466880A;
    std::u16string name = u"Office Kestrel";
    std::copy(name.begin(), name.end(), device.name);
    EXPECT_EQ(DeviceName(device), name);
    EXPECT_EQ(DeviceAddressText(device), u"00224466880A");
    EXPECT_TRUE(IsStoredAddress(device, u"00224466880A"));
    EXPECT_FALSE(IsStoredAddress(device, u"00224466880a"));
    EXPECT_FALSE(IsStoredAddress(device, u"0xffffff"));

    // A name that fills its field without a zero stops at the field's end.
    std::fill(std::begin(device.name), std::end(device.name), u'x');
    EXPECT_EQ(DeviceName(device), std::u16string(160, u'x'));

    struct Case {
        const char16_t* pattern;
        const char16_t* line;
    };
    const Case cases[] = {
        { u"Found: %s", u"Found: Kestrel" },
        // Only the first "%s" takes the name; nothing else in the text is a format.
        { u"%d%% %s %s %n", u"%d%% Kestrel %s %n" },
        { u"No name here", u"Kestrel" },
        { u"", u"Kestrel" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoundDeviceText(c.pattern, u"Kestrel"), c.line);
}
