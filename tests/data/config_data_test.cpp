// The configuration files of the menu, the session and the start: each holds exactly
// the keys its reader takes, the cameras' paths loop, and every model, texture,
// material and sound they name resolves without a fallback.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/props_parser.h"
#include "engine/core/string_convert.h"
#include "engine/render/resource_list.h"
#include "engine/render/start_pics.h"
#include "game/world/ball.h"
#include "game/world/brick.h"
#include "game/world/game_config.h"
#include "tests/data/data_check_fixture.h"
#include "tests/data/data_names.h"

namespace vask {
namespace {

using keys = std::set<std::wstring>;

keys members(const props::composite& c)
{
    keys out;
    for (const auto& [name, v] : c)
        out.insert(name);
    return out;
}

// Null both for a missing name and for a value that is not a composite, so one check by the caller
// covers both.
const props::composite* member(const props::composite& root, const wchar_t* name)
{
    const auto it = props::find_child(root, name);
    return it == root.end() ? nullptr : it->second.composite_value();
}

// A missing key and a value that is not a string both read as empty, so the result can go straight
// into a resource check or a test for emptiness.
std::wstring text(const props::composite& c, const wchar_t* key)
{
    const auto it = props::find_child(c, key);
    const wchar_t* t = it == c.end() ? nullptr : it->second.wstring_value();
    return t ? t : L"";
}

class config_data_test : public testing::data_check_fixture {};

// One row per key set, not per file: a file whose sections have different readers, such as the
// camera file, takes a row for each.
struct section_case {
    const wchar_t* m_file;
    std::vector<const wchar_t*> m_sections;  // empty: every member not beginning with '_'
    keys m_keys;                             // what the reader takes, all expected here
};

// The sets are compared for equality, so a key missing from a section fails just as an extra one
// does. A new key in one of these files has to be added to its row here.
TEST_F(config_data_test, each_section_holds_exactly_the_keys_its_reader_takes)
{
    const keys camera_rig{L"fov", L"zdist", L"yaw", L"c0", L"c1", L"t0", L"t1"};
    const keys camera_path{L"fov", L"znear", L"zfar", L"path"};
    const std::vector<section_case> cases{
        {L"config/ball_config.sp", {L"plain"},
         {L"material", L"mesh", L"texture", L"explosive_tex_0", L"acid_tex_0", L"acid_expl_tex_0", L"effect",
          L"explosive_effect", L"acid_effect", L"lost_effect", L"new_effect"}},
        {L"config/camera_config.sp", {L"game_camera", L"fixed_camera"}, camera_rig},
        {L"config/camera_config.sp", {L"menu_camera", L"game_complete_camera"}, camera_path},
        {L"config/achievement_config.sp", {},
         {L"id", L"mesh", L"texture", L"material", L"text1", L"mesh_position", L"mesh_scale"}},
        {L"config/start_pics.sp", {},
         {L"background_color", L"fade_color", L"fadein_len", L"fadeout_len", L"show_len", L"position", L"size",
          L"type", L"texture"}},
    };
    for (const section_case& c : cases) {
        SCOPED_TRACE(narrow(c.m_file));
        const std::unique_ptr<props::composite> root = props::load_stream(c.m_file);
        ASSERT_NE(root, nullptr);
        std::vector<std::wstring> sections(c.m_sections.begin(), c.m_sections.end());
        if (sections.empty()) {
            for (const auto& [name, v] : *root) {
                // Plain values are passed over too, since only a composite can have keys to
                // compare.
                if (!name.starts_with(L"_") && v.composite_value())
                    sections.push_back(name);
            }
            // Without this, a file that yields no section would skip the loop below and pass with
            // nothing checked.
            EXPECT_FALSE(sections.empty());
        }
        for (const std::wstring& s : sections) {
            const props::composite* section = member(*root, s.c_str());
            // An assertion and not an expectation, because the next line dereferences the section.
            ASSERT_NE(section, nullptr) << narrow(s);
            EXPECT_EQ(members(*section), c.m_keys) << narrow(s);
        }
    }
}

// Each frame is turned into eight floats first; the checks on time, closure and distance then run
// over the whole list.
TEST_F(config_data_test, the_menu_cameras_fly_closed_paths_from_time_zero)
{
    const std::unique_ptr<props::composite> root = props::load_stream(L"config/camera_config.sp");
    ASSERT_NE(root, nullptr);
    for (const wchar_t* name : {L"menu_camera", L"game_complete_camera"}) {
        SCOPED_TRACE(narrow(name));
        const props::composite* camera = member(*root, name);
        ASSERT_NE(camera, nullptr);
        const auto path = props::find_child(*camera, L"path");
        ASSERT_NE(path, camera->end());
        // Inside this loop the name keys means the path's array and hides the set alias of the
        // same name.
        const props::array* keys = path->second.array_value();
        ASSERT_NE(keys, nullptr);
        // The smallest loop allowed: a first key, one key elsewhere, and a last key that repeats
        // the first.
        ASSERT_GE(keys->size(), 3u);
        std::vector<std::vector<float>> frames;
        for (const props::value& k : *keys) {
            const props::array* frame = k.array_value();
            ASSERT_NE(frame, nullptr);
            // Slot 0 is the time, slots 1 to 3 the eye and 4 to 6 its target. The size is asserted
            // because the loops below index all eight slots.
            ASSERT_EQ(frame->size(), 8u);
            std::vector<float> numbers(8);
            for (std::size_t i = 0; i < 8; ++i)
                ASSERT_TRUE(props::value_to_float((*frame)[i], numbers[i]));
            frames.push_back(numbers);
        }
        EXPECT_EQ(frames.front()[0], 0.0f);
        // Times must rise strictly: 0, 4, 4 fails at key 2, as two keys may not share a moment.
        for (std::size_t i = 1; i < frames.size(); ++i)
            EXPECT_GT(frames[i][0], frames[i - 1][0]) << i;
        // Starts at 1 because the time has to differ: the first key is at zero and the last marks
        // the end of the loop. The other values are compared exactly, so the last key must repeat
        // the same numbers.
        for (std::size_t i = 1; i < 8; ++i)
            EXPECT_EQ(frames.back()[i], frames.front()[i]) << "the last key repeats the first, value " << i;
        // Takes the straight distance between the two points, which must exceed 1: an offset of
        // (1, 0, 0) fails, while (1, 1, 0) gives about 1.41 and passes.
        for (const auto& f : frames) {
            // The eye never stands on its target.
            EXPECT_GT(std::hypot(f[1] - f[4], f[2] - f[5], f[3] - f[6]), 1.0f) << f[0];
        }
    }
}

// Here the key sets are upper limits, unlike in the sections test: an element may leave keys out,
// and only the ones read through text() below are missed.
TEST_F(config_data_test, the_help_pages_hold_texts_and_models_with_the_keys_of_their_kind)
{
    const std::unique_ptr<props::composite> root = props::load_stream(L"config/help_section.sp");
    ASSERT_NE(root, nullptr);
    const keys text_keys{L"rect", L"color", L"font", L"fontscale", L"shadow", L"text_id", L"center", L"right"};
    const keys sprite_keys{L"position", L"scale", L"alphablend", L"alpha", L"texture", L"mesh", L"material"};
    int pages = 0;
    for (const auto& [page_name, page] : *root) {
        // Skipped before the count, so a member beginning with an underscore does not help to
        // reach the minimum number of pages.
        if (page_name.starts_with(L"_"))
            continue;
        SCOPED_TRACE(narrow(page_name));
        ++pages;
        ASSERT_NE(page.composite_value(), nullptr);
        int texts = 0;
        for (const auto& [name, element] : *page.composite_value()) {
            const props::composite* e = element.composite_value();
            ASSERT_NE(e, nullptr) << narrow(name);
            // The first letter decides the kind. The branches below treat whatever does not begin
            // with t as a model, so other letters have to stop here.
            ASSERT_TRUE(name.starts_with(L"t") || name.starts_with(L"s")) << narrow(name);
            const keys& allowed = name.starts_with(L"t") ? text_keys : sprite_keys;
            for (const std::wstring& k : members(*e))
                EXPECT_TRUE(allowed.contains(k)) << narrow(name) << ": " << narrow(k);
            if (name.starts_with(L"t")) {
                ++texts;
                // Catches a missing text_id as well as an empty one, since text() gives an empty
                // string for both.
                EXPECT_FALSE(text(*e, L"text_id").empty()) << narrow(name);
            } else {
                // A model without a mesh would stop the help page.
                EXPECT_TRUE(skin_ok(text(*e, L"mesh"))) << narrow(name);
                EXPECT_TRUE(texture_ok(text(*e, L"texture"))) << narrow(name);
                EXPECT_TRUE(material_ok(text(*e, L"material"))) << narrow(name);
            }
        }
        // Guards against a page that holds models but hardly any text; the page count after the
        // loop does the same for a file with few or no pages.
        EXPECT_GE(texts, 2);
    }
    EXPECT_GE(pages, 4);
}

// Loading without an error is not enough, because the caches and the material manager answer an
// unknown name with a fallback. The checks therefore compare what a name gives with what the
// fallback gives.
TEST_F(config_data_test, the_ball_awards_and_start_pictures_name_resources_that_load)
{
    const std::unique_ptr<props::composite> ball_root = props::load_stream(L"config/ball_config.sp");
    ASSERT_NE(ball_root, nullptr);
    const ball_config_desc ball = read_ball_config_desc(*ball_root);
    EXPECT_TRUE(mesh_ok(ball.m_mesh)) << narrow(ball.m_mesh);
    EXPECT_TRUE(material_ok(ball.m_material)) << narrow(ball.m_material);
    for (const std::wstring* t : {&ball.m_texture, &ball.m_explosive_tex_0, &ball.m_acid_tex_0, &ball.m_acid_expl_tex_0})
        EXPECT_TRUE(texture_ok(*t)) << narrow(*t);
    // These two material names are not read from the ball's file, so they are checked as literals.
    for (const wchar_t* fixed : {L"ball.shadow", L"ball.gloss"})
        EXPECT_TRUE(material_ok(fixed)) << narrow(fixed);

    const std::unique_ptr<props::composite> awards = props::load_stream(L"config/achievement_config.sp");
    ASSERT_NE(awards, nullptr);
    int count = 0;
    for (const auto& [name, v] : *awards) {
        const props::composite* a = v.composite_value();
        // Only plain values are skipped here; a composite whose name begins with an underscore
        // would be checked and counted as an award.
        if (!a)
            continue;
        SCOPED_TRACE(narrow(name));
        ++count;
        EXPECT_TRUE(skin_ok(text(*a, L"mesh"))) << narrow(text(*a, L"mesh"));
        EXPECT_TRUE(texture_ok(text(*a, L"texture")));
        EXPECT_TRUE(material_ok(text(*a, L"material")));
    }
    // An exact count, so adding or removing an award means changing this number.
    EXPECT_EQ(count, 14);

    const std::unique_ptr<props::composite> pictures = props::load_stream(L"config/start_pics.sp");
    ASSERT_NE(pictures, nullptr);
    start_pics pics(*m_device, m_resources->m_effect_cache->get(L"igui", 1));
    pics.read_config(*pictures, *m_resources->m_texture_cache);
    ASSERT_EQ(pics.stages().size(), 2u);
    // A name that does not exist makes the cache hand out its fallback, which the loop then
    // compares with each picture's texture by object identity.
    const d3d9::texture* fallback = m_resources->m_texture_cache->get(L"no such texture", 0)->m_object;
    for (const pic_stage& s : pics.stages()) {
        ASSERT_NE(s.m_texture, nullptr);
        EXPECT_NE(s.m_texture->m_object, fallback);
        // Equal lengths pass; only a show length shorter than the fade-in fails.
        EXPECT_GE(s.m_show, s.m_fade_in) << "each picture stays once faded in";
    }
}

// The names come from two sources: the configuration files through configured_sounds, and the
// entries of the preload list marked 's'. Both go through the same sound_ok check.
TEST_F(config_data_test, every_sound_the_configuration_and_the_preload_list_name_is_made)
{
    const std::set<std::wstring> sounds = data_check::configured_sounds();
    // Two names known to be in the configuration show that the files were really read; an empty
    // set would otherwise pass the loop.
    EXPECT_TRUE(sounds.contains(L"sound/bonus_pick_up"));
    EXPECT_TRUE(sounds.contains(L"sound/metal_hit"));
    for (const std::wstring& s : sounds)
        EXPECT_TRUE(sound_ok(s)) << narrow(s);
    resource_list preload;
    preload.load(L"config/preload.txt");
    for (const resource_list_entry& e : preload.entries()) {
        if (e.m_id == 's') {
            EXPECT_TRUE(sound_ok(e.m_path)) << narrow(e.m_path);
        }
    }
}

// The three pieces of music the menu and the game stream.
TEST_F(config_data_test, every_piece_of_music_decodes)
{
    for (const wchar_t* name : {L"menu", L"game_theme", L"win_theme"}) {
        ogg_sound_source music(std::wstring(L"data/sound/music/") + name + L".ogg");
        // Asserted first, because the next line reads the sample rate through the format.
        ASSERT_NE(music.format(), nullptr) << narrow(name);
        // Frames against ten times the rate means more than ten seconds of music: at 44100 frames
        // a second the length must exceed 441000.
        EXPECT_GT(music.length(sound_source::k_frames), music.format()->samples_per_sec * 10) << narrow(name);
    }
}

// The play field's files through the game's own readers and their key reports: no
// key of a file goes unread, and no key the readers take is left to its default.
TEST_F(config_data_test, the_play_fields_readers_read_every_key_and_default_none)
{
    // One stream for each kind of file. The readers write their key reports into them, and the
    // loop below goes through each report line by line.
    std::wostringstream carriers, projectiles, bricks;
    load_bonus_carrier_configs(&carriers);
    load_projectile_configs(&projectiles);
    const std::unique_ptr<props::composite> brick_root = props::load_stream(L"config/brick_config.sp");
    ASSERT_NE(brick_root, nullptr);
    brick_type_map types;
    load_brick_config(*brick_root, types, &bricks);
    EXPECT_GE(types.size(), 7u);
    for (const auto* report : {&carriers, &projectiles, &bricks}) {
        std::wistringstream lines(report->str());
        int used = 0;
        for (std::wstring line; std::getline(lines, line);) {
            // A section itself shows as never read in its parent: its keys are read by
            // the section's own reader.
            const bool section = line.starts_with(L"GARBAGE:") && line.find(L':', 8) == std::wstring::npos;
            // The search for a colon starts at 8, just after the prefix: GARBAGE:plain has no
            // second colon and passes as a section, while GARBAGE:plain:fov is an unread key and
            // fails. A line with another prefix fails too.
            EXPECT_TRUE(line.starts_with(L"USED") || section) << narrow(line);
            used += line.starts_with(L"USED");
        }
        // An empty report has no bad lines, so a minimum of used keys is needed to show that the
        // reader reported at all.
        EXPECT_GT(used, 20);
    }
}

}  // namespace
}  // namespace vask
