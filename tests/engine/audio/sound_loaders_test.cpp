#include "audio_fixture.h"

#include "engine/audio/ogg_sound_source.h"
#include "engine/audio/silent_sound_source.h"
#include "engine/audio/sound_loaders.h"
#include "engine/audio/wav_sound_source.h"
#include "engine/core/open_stream.h"
#include "engine/core/virtual_file_system.h"
#include "engine/core/string_convert.h"
#include "tests/support/ogg_encoder.h"
#include "tests/support/tone_files.h"


#include <filesystem>
#include <fstream>

namespace {

using namespace quillent_test;
namespace fs = std::filesystem;

enum class kind { k_wav, k_ogg, k_silent };

kind kind_of(vask::sound_source* s)
{
    if (dynamic_cast<vask::wav_sound_source*>(s))
        return kind::k_wav;
    if (dynamic_cast<vask::ogg_sound_source*>(s))
        return kind::k_ogg;
    EXPECT_NE(dynamic_cast<vask::silent_sound_source*>(s), nullptr);
    return kind::k_silent;
}

// Files in a folder mounted at "/data" of the virtual file system only, so that
// nothing is found on the disk by its path.
class sound_loaders : public audio_fixture {
protected:
    void SetUp() override
    {
        audio_fixture::SetUp();
        m_root = fs::temp_directory_path() / ("quillent-sound-" + std::to_string(::getpid()));
        fs::create_directories(m_root / "sound" / "dir.wav");
        fs::create_directories(m_root / "sound" / "music");
        const std::vector<std::uint8_t> wav = make_wav(1, 22050, sine(22050, 2205, 440, 8000));
        const std::vector<std::uint8_t> ogg = make_ogg(1, 22050, sine(22050, 2205, 440, 8000));
        for (const char* name : {"both.wav", "x.wav", "a.wav.wav"})
            write(m_root / "sound" / name, wav);
        for (const char* name : {"both.ogg", "only.ogg", "dir.ogg", "music/m.ogg"})
            write(m_root / "sound" / name, ogg);
        ASSERT_TRUE(vask::vfs::init("engine_audio_tests"));
        ASSERT_TRUE(vask::vfs::mount(m_root.string(), "/data"));
        vask::clear_stream_openers();
        vask::vfs::register_opener();
    }
    void TearDown() override
    {
        vask::clear_stream_openers();
        vask::vfs::deinit();
        fs::remove_all(m_root);
        audio_fixture::TearDown();
    }
    static void write(const fs::path& p, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
    }

    fs::path m_root;
};

TEST(ends_with_extension, counts_only_a_first_occurrence_at_the_end)
{
    EXPECT_TRUE(vask::ends_with_extension(L"a/x.wav", L".wav"));
    EXPECT_FALSE(vask::ends_with_extension(L"a/x.wav.wav", L".wav"));
    EXPECT_FALSE(vask::ends_with_extension(L"a/X.WAV", L".wav"));
    EXPECT_FALSE(vask::ends_with_extension(L"a/x", L".wav"));
    EXPECT_FALSE(vask::ends_with_extension(L"m.ogg.ogg", L".ogg"));
}

TEST_F(sound_loaders, static_names_find_their_kind)
{
    struct load_case {
        std::wstring name;
        kind expected;
        bool has_buffer;
    };
    const load_case cases[] = {
        {L"x.wav", kind::k_wav, true},           // no probing
        {L"both", kind::k_wav, true},            // the WAV before the Ogg
        {L"only", kind::k_ogg, true},
        {L"missing", kind::k_silent, true},      // one second of silence
        {L"a.wav.wav", kind::k_silent, true},    // not ending in ".wav" by the rule: probed, not found
        {L"dir", kind::k_ogg, true},             // dir.wav is a folder
        {L"missing.ogg", kind::k_ogg, false},    // not probed, no file: no format
    };
    vask::static_sound_loader loader(m_device, L"data/sound/", L"");
    for (const load_case& c : cases) {
        log_lines resource("resource");
        std::unique_ptr<vask::static_sound> s(loader.load(c.name, 7));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(kind_of(s->source()), c.expected) << vask::narrow(c.name);
        EXPECT_EQ(s->buffer() != nullptr, c.has_buffer) << vask::narrow(c.name);
        EXPECT_TRUE(resource.contains("Loading static sound 'data/sound/" + vask::narrow(c.name) + "'\n"));
    }
    // A WAV in the virtual file system only is read from there and plays.
    std::unique_ptr<vask::static_sound> s(loader.load(L"both", 0));
    EXPECT_EQ(s->source()->length(vask::sound_source::k_frames), 2205);
}

TEST_F(sound_loaders, streaming_names_are_ogg_by_default_and_never_probed)
{
    vask::streaming_sound_loader loader(m_device, L"data/sound/music/", L".ogg");
    log_lines resource("resource");
    std::unique_ptr<vask::streaming_sound> m(loader.load(L"m", 0));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(resource.contains("Loading streaming sound 'data/sound/music/m.ogg'\n"));
    EXPECT_EQ(m->buffer(), nullptr);
    m->play();
    EXPECT_NE(m->buffer(), nullptr);
    m->stop();

    // "m.ogg" becomes "m.ogg.ogg", which does not end in ".ogg" by the rule: a WAV
    // source over a missing file, silent.
    std::unique_ptr<vask::streaming_sound> twice(loader.load(L"m.ogg", 0));
    m->play();
    twice->play();
    EXPECT_EQ(twice->buffer(), nullptr);
    m->stop();
}

}  // namespace
