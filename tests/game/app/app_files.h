#pragma once

// The few files the application needs to start (the UI context's atlases, fonts and
// achievements, the language file; "fixtures/run"), written to a run folder for the
// program itself, or to a folder the virtual file system mounts for an application
// made in the test.

#include "engine/core/open_stream.h"
#include "engine/core/compat.h"
#include "engine/core/paths.h"
#include "engine/core/virtual_file_system.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>
#include <string>

namespace app_testing {

class app_files {
public:
    // The files of "fixtures/run", relative to the test's working folder.
    app_files()
    {
        const std::filesystem::path root = "fixtures/run";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            m_files[std::filesystem::relative(entry.path(), root).generic_string()] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
    }

    // Relative path -> contents; tests add or replace files before writing.
    std::map<std::string, std::string> m_files;

    void write_to(const std::filesystem::path& folder) const
    {
        for (const auto& [name, text] : m_files) {
            const std::filesystem::path path = folder / name;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << text;
        }
    }
};

// The files in a folder of their own, mounted at the root of the virtual file
// system while this lives.
class mounted_app_files {
public:
    explicit mounted_app_files(const app_files& files)
        : m_folder(std::filesystem::temp_directory_path() / ("quillent_app_files_" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(m_folder);
        files.write_to(m_folder);
        vask::vfs::init(vask::utf16_to_utf8(vask::module_file_name()));
        vask::vfs::mount(m_folder.string(), "/");
        vask::clear_stream_openers();
        vask::vfs::register_opener();
    }
    ~mounted_app_files()
    {
        vask::clear_stream_openers();
        vask::vfs::deinit();
        std::filesystem::remove_all(m_folder);
    }
    mounted_app_files(const mounted_app_files&) = delete;
    mounted_app_files& operator=(const mounted_app_files&) = delete;

    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
};

}  // namespace app_testing
