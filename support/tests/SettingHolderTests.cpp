/*
 * Tests CSettingHolder: loading the settings record through CParmFileRW with defaults when the
 * file is absent, playing the click sound through the device's SoundDevice, the backlight driver
 * call of ClickWithBacklight, and the click thread's idle and shutdown behaviour. The fixture puts
 * a 300 ms wave where the holder plays it, and write_settings stores a whole SettingRecord before
 * a holder is built. Simulated time is driven by device->advance, so sound lengths and waits are
 * measured on the device clock.
 */
#include "support/tests/SupportTest.h"

#include "platform/audio/SoundDevice.h"
#include "platform/drivers/BacklightDriver.h"
#include "support/CParmFileRW.h"
#include "support/CSettingHolder.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// The click sound's length, which the shutdown test uses as the least time a destruction must wait
// once a click is pending.
constexpr uint32_t sound_ms = 300;

class SettingHolderTest : public SupportTest {
protected:
    SettingHolderTest()
    {
        CreateDirectory(u"\\NAND\\app", nullptr);
        write_file(u"\\NAND\\app\\Sound.wav", wave_of(sound_ms));
    }

    void write_settings(SettingRecord record)
    {
        CParmFileRW file;
        // Write returns 0 on success; the assertion stops the test if the record could not be
        // stored.
        ASSERT_EQ(file.Write(SETTING_FILE_NAME, &record, sizeof(record)), 0);
    }

    size_t clicks_played() { return device->component<SoundDevice>().sounds().size(); }
};

TEST_F(SettingHolderTest, ReadsTheFileAndFallsBackToTheDefaultsWithoutWriting)
{
    {
        CSettingHolder holder;
        EXPECT_EQ(holder.m_setting[0], 3);
        EXPECT_EQ(holder.m_setting[1], 1);
        EXPECT_EQ(holder.m_setting[3], 1);
        EXPECT_EQ(holder.m_setting[6], 0);
    }
    // Building and destroying a holder with no file must leave the file absent, so defaults are
    // never written back.
    EXPECT_EQ(GetFileAttributes(u"\\NAND\\SETTING.PAR"), INVALID_FILE_ATTRIBUTES);

    write_settings({ { 5, 4, 0, 2, 3, 1, 1 } });
    CSettingHolder holder;
    EXPECT_EQ(holder.m_setting[0], 5);
    EXPECT_EQ(holder.m_setting[3], 2);

    // A damaged file later leaves the record as it was rather than the file's bytes.
    write_file(u"\\NAND\\SETTING.PAR", std::string(44, '\x7f'));
    // ReadSetting gives -1 here, and fields 0 and 6 keep the 5 and 1 of the record read before.
    EXPECT_EQ(holder.ReadSetting(), -1);
    EXPECT_EQ(holder.m_setting[0], 5);
    EXPECT_EQ(holder.m_setting[6], 1);
}

TEST_F(SettingHolderTest, EachClickPlaysTheSoundOnceAndNeverWhenOff)
{
    // Field 3 is 2 here, which plays clicks; setting it to 0 below turns them off.
    write_settings({ { 3, 1, 1, 2, 0, 0, 0 } });
    CSettingHolder holder;
    holder.Click();
    device->advance(1000);
    holder.Click();
    // Asked for while the first of these plays: merged into it.
    holder.Click();
    device->advance(100);
    // This click comes 100 ms after the sound started at 1000 ms, which still plays for 300 ms, so
    // it too adds no sound: two in all.
    holder.Click();
    device->advance(1000);
    auto sounds = device->component<SoundDevice>().sounds();
    ASSERT_EQ(sounds.size(), 2u);
    for (auto& sound : sounds) {
        EXPECT_EQ(sound.file, u"\\NAND\\app\\Sound.wav");
        EXPECT_TRUE(sound.synchronous);
    }

    // With field 3 at 0 neither kind of click plays, so the count stays at the 2 of before.
    holder.m_setting[3] = 0;
    holder.Click();
    holder.ClickWithBacklight();
    device->advance(1000);
    EXPECT_EQ(clicks_played(), 2u);
}

TEST_F(SettingHolderTest, ClickWithBacklightRestartsTheBacklightTimer)
{
    // No file here, so field 3 has its default of 1 and the click also plays once.
    CSettingHolder holder;
    holder.ClickWithBacklight();
    auto calls = device->component<BacklightDriver>().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, 0x223494u);
    EXPECT_EQ(calls[0].value, 1u);
    device->advance(1000);
    EXPECT_EQ(clicks_played(), 1u);
}

TEST_F(SettingHolderTest, AnIdleClickThreadSleepsUntilAClickOrTheEnd)
{
    // Several holders live as long as their dialogs; idle, none of them may wake the device.
    auto first = std::make_unique<CSettingHolder>();
    auto second = std::make_unique<CSettingHolder>();
    device->run_until_idle();
    // No pending timer in the scheduler means neither idle click thread will wake the device.
    EXPECT_EQ(device->scheduler().next_due(), std::nullopt);

    // Woken, it plays and sleeps again.
    first->Click();
    device->advance(1000);
    EXPECT_EQ(clicks_played(), 1u);
    EXPECT_EQ(device->scheduler().next_due(), std::nullopt);
}

TEST_F(SettingHolderTest, DestructionWaitsForTheClickThreadAndItsSound)
{
    auto holder = std::make_unique<CSettingHolder>();
    device->advance(50);
    uint64_t start = device->clock().now_ms();
    holder.reset();
    uint64_t idle_wait = device->clock().now_ms() - start;
    // An idle holder ends within 200 ms of simulated time.
    EXPECT_LE(idle_wait, 200u);

    holder = std::make_unique<CSettingHolder>();
    device->advance(10);
    holder->Click();
    start = device->clock().now_ms();
    holder.reset();
    uint64_t click_wait = device->clock().now_ms() - start;
    EXPECT_EQ(clicks_played(), 1u);
    // A pending click makes destruction wait for the whole 300 ms sound, and at most 200 ms more.
    EXPECT_GE(click_wait, sound_ms);
    EXPECT_LE(click_wait, 200u + sound_ms);
}

} // namespace
