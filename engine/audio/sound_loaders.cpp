/*
 * Turns a resource name into a sound by joining folder, name and extension, choosing a source
 * class from the resulting path, and handing that source to a new sound. The static loader may
 * probe the virtual file system and fills the sound before returning it; the streaming loader
 * decides from the path alone and leaves the buffer to play. Both return a raw pointer that the
 * caller then owns.
 */
#include "engine/audio/sound_loaders.h"

#include "engine/audio/ogg_sound_source.h"
#include "engine/audio/silent_sound_source.h"
#include "engine/audio/wav_sound_source.h"
#include "engine/core/log_channels.h"
#include "engine/core/paths.h"

namespace vask {

namespace {

// A directory that happens to be named like a sound file does not count.
bool vfs_file_exists(const std::wstring& path) { return vfs_exists(path) && vfs_not_directory(path); }

}  // namespace

bool ends_with_extension(const std::wstring& path, const std::wstring& extension)
{
    const std::size_t at = path.find(extension);
    return at != std::wstring::npos && at + extension.size() == path.size();
}

static_sound_loader::static_sound_loader(sound_device* device, std::wstring folder, std::wstring extension)
    : m_device(device), m_folder(std::move(folder)), m_extension(std::move(extension))
{
}

static_sound* static_sound_loader::load(const std::wstring& name, std::int32_t)
{
    std::wstring path = m_folder + name + m_extension;
    log_record(log_resource()) << "Loading static sound '" << path << "'\n";
    enum class kind { k_wav, k_ogg, k_none };
    kind k = kind::k_none;
    // A path that already names its type is taken without an existence check. Probing starts with
    // .wav, so for "click" with both files present, click.wav wins.
    if (ends_with_extension(path, L".wav")) {
        k = kind::k_wav;
    } else if (ends_with_extension(path, L".ogg")) {
        k = kind::k_ogg;
    } else if (vfs_file_exists(path + L".wav")) {
        k = kind::k_wav;
        // The path must gain the extension that was found, because the source opens exactly this
        // string.
        path += L".wav";
    } else if (vfs_file_exists(path + L".ogg")) {
        k = kind::k_ogg;
        path += L".ogg";
    }
    std::unique_ptr<sound_source> source;
    if (k == kind::k_wav)
        source = std::make_unique<wav_sound_source>(path);
    else if (k == kind::k_ogg)
        source = std::make_unique<ogg_sound_source>(path);
    else
        source = std::make_unique<silent_sound_source>();
    auto sound = std::make_unique<static_sound>(m_device, std::move(source));
    // Filled here because play does nothing until the sound has a buffer.
    sound->fill();
    // The unique_ptr frees the sound if fill throws; only a finished one is handed over.
    return sound.release();
}

streaming_sound_loader::streaming_sound_loader(sound_device* device, std::wstring folder, std::wstring extension)
    : m_device(device), m_folder(std::move(folder)), m_extension(std::move(extension))
{
}

streaming_sound* streaming_sound_loader::load(const std::wstring& name, std::int32_t)
{
    const std::wstring path = m_folder + name + m_extension;
    log_record(log_resource()) << "Loading streaming sound '" << path << "'\n";
    std::unique_ptr<sound_source> source;
    if (ends_with_extension(path, L".ogg"))
        source = std::make_unique<ogg_sound_source>(path);
    else
        source = std::make_unique<wav_sound_source>(path);
    return new streaming_sound(m_device, std::move(source));
}

}  // namespace vask
