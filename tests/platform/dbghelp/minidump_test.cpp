/*
 * Writes dumps of the running test process into a temporary file and reads the text back. The
 * fixture opens that file with create_file, so the writer gets the same kind of handle that the
 * crash code makes. One test passes a made-up fault, one passes none, and the last checks that
 * refused calls leave the file empty.
 */
#include "platform/dbghelp/minidump.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class minidump : public testing::Test {
protected:
    void SetUp() override
    {
        m_path = fs::temp_directory_path() / ("minidump_test_" + std::to_string(getpid()) + ".dmp");
        m_file = dbghelp::create_file(m_path.wstring().c_str(), dbghelp::k_generic_write, 0, dbghelp::k_create_always,
                                      dbghelp::k_file_attribute_normal);
        ASSERT_NE(m_file, dbghelp::k_invalid_handle_value);
    }
    void TearDown() override
    {
        dbghelp::close_handle(m_file);
        fs::remove(m_path);
    }

    // Opens the file a second time while m_file is still open, so the dump text must have reached
    // the file by the time the write call returns.
    std::string contents()
    {
        std::ifstream in(m_path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path m_path;
    dbghelp::handle m_file{};
};

TEST_F(minidump, writes_the_fault_and_the_backtrace)
{
    int target = 0;
    // Nothing really faults: the record only carries values that can be recognised in the text,
    // with the address of a local variable as the fault address.
    const dbghelp::exception_record record{SIGFPE, 1, &target};
    const dbghelp::exception_pointers pointers{&record, nullptr};
    // 77 is a made-up thread id, so the dump must take the thread from this record and not ask for
    // the calling one.
    const dbghelp::minidump_exception_information info{77, &pointers, false};
    ASSERT_TRUE(dbghelp::mini_dump_write_dump(dbghelp::get_current_process_id(), m_file,
                                              dbghelp::minidump_type::k_mini_dump_normal, &info));
    // "0x", sixteen digits and the terminator take 19 bytes, so the text fits.
    char address[32];
    std::snprintf(address, sizeof address, "0x%016llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&target)));
    const std::string expected_head = "crash dump 1\nprocess: " + std::to_string(getpid()) +
                                      "\nthread: 77\nsignal: 8 SIGFPE\ncode: 1\naddress: " + address + "\nbacktrace:\n";
    const std::string dump = contents();
    // substr clamps to the length of the dump, so a dump that is too short shows up as a mismatch
    // and does not throw.
    EXPECT_EQ(dump.substr(0, expected_head.size()), expected_head);
    // The frames differ between builds, so only their shape is checked: at least one non-empty
    // line between the heading and the closing "end" line.
    EXPECT_TRUE(std::regex_search(dump, std::regex(R"(\nbacktrace:\n(.+\n)+end\n$)"))) << dump;
}

TEST_F(minidump, without_a_fault_names_no_signal)
{
    ASSERT_TRUE(dbghelp::mini_dump_write_dump(dbghelp::get_current_process_id(), m_file,
                                              dbghelp::minidump_type::k_mini_dump_normal, nullptr));
    const std::string dump = contents();
    // With no fault record the calling thread is named, and "signal: none" is followed directly by
    // the backtrace, with no code or address line between them.
    EXPECT_NE(dump.find("\nthread: " + std::to_string(dbghelp::get_current_thread_id()) + "\nsignal: none\nbacktrace:\n"),
              std::string::npos)
        << dump;
}

TEST_F(minidump, refuses_other_processes_and_client_pointers)
{
    // The last field marks the pointers as belonging to the client's address space, and that flag
    // alone must cause the refusal in the second call below.
    const dbghelp::minidump_exception_information client{1, nullptr, true};
    const auto self = dbghelp::get_current_process_id();
    EXPECT_FALSE(dbghelp::mini_dump_write_dump(self + 1, m_file, dbghelp::minidump_type::k_mini_dump_normal, nullptr));
    EXPECT_FALSE(dbghelp::mini_dump_write_dump(self, m_file, dbghelp::minidump_type::k_mini_dump_normal, &client));
    EXPECT_FALSE(dbghelp::mini_dump_write_dump(self, dbghelp::k_invalid_handle_value,
                                               dbghelp::minidump_type::k_mini_dump_normal, nullptr));
    // A refusal has to come before the first byte is written, or a partial dump would be left
    // here.
    EXPECT_EQ(contents(), "");
}

}  // namespace
