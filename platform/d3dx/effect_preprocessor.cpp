/*
 * Runs effect text through Boost.Wave and returns its tokens, each with a file index and line, or
 * appends a formatted error. The hooks and the input policy cooperate through one run_state.
 * locate_include_file gets a file's bytes from the caller's include object and leaves them
 * pending, callback_input hands that text to Wave, and opened_include_file moves the record to the
 * stack, where it stays until returning_from_include_file closes it. What is still open when an
 * exception ends the run is closed by run_state's destructor.
 */
#include "platform/d3dx/detail/effect_preprocessor.h"

#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include <boost/wave.hpp>
#include <boost/wave/cpplexer/re2clex/cpp_re2c_lexer.hpp>
#include <boost/wave/cpplexer/cpp_lex_token.hpp>
#include <boost/wave/cpplexer/cpp_lex_iterator.hpp>

namespace d3dx {

namespace {

namespace wave = boost::wave;

using lex_token = wave::cpplexer::lex_token<>;
using lex_iterator = wave::cpplexer::lex_iterator<lex_token>;

// A file the include callback gave, open until the preprocessor leaves it.
struct open_file {
    // The pointer open() gave. It is handed back to close() and serves as the parent of nested
    // includes, so it is kept beside the copied text.
    const void* m_data = nullptr;
    std::string m_text;
};

// What the hooks and the input policy share during one run.
struct run_state {
    // May be null; an #include is then reported as not found.
    include* m_includes = nullptr;
    // Open includes, innermost last; the main file is not among them.
    std::vector<open_file> m_stack;
    // Opened by the last #include and not entered yet (a #pragma once file is
    // located, then skipped).
    std::optional<open_file> m_pending;
    // Tokens produced by macro expansion, summed over the whole run and not per macro.
    std::size_t m_expanded = 0;
    // Names of the files include gave; any other name Wave reports is the main
    // file's, which it turns into an absolute path.
    std::set<std::string, std::less<>> m_include_names;

    void close(const open_file& f) const
    {
        if (m_includes)
            m_includes->close(f.m_data);
    }
    void close_pending()
    {
        if (m_pending)
            close(*m_pending);
        m_pending.reset();
    }
    // Runs after success and failure alike. Files are closed innermost first, the reverse of the
    // order they were opened in.
    ~run_state()
    {
        close_pending();
        for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
            close(*it);
    }
};

// Makes the last line a complete one: "a" becomes "a\n", empty text becomes "\n", and text that
// already ends a line is left as it is.
std::string with_final_line_end(std::string_view text)
{
    std::string s(text);
    if (s.empty() || s.back() != '\n')
        s.push_back('\n');
    return s;
}

// Wave keeps its own copy of this object, so the shared data sits behind a pointer and the copy
// works on the same run_state.
struct hooks : wave::context_policies::default_preprocessing_hooks {
    run_state* m_state = nullptr;

    // Wave takes an include's name as a path on disk when it enters the file and
    // aborts when that path is a folder (an empty name, or one cut short by a NUL,
    // is the current folder): such a name is never found.
    template <class Context>
    static bool names_folder(const Context& ctx, const std::string& file_path)
    {
        const char* name = file_path.c_str();
        if (*name == '\0' || file_path.find('\0') != std::string::npos)
            return true;
        // With an error code the test does not throw. A name that does not exist on disk is simply
        // no folder, so includes known only to the callback get through.
        boost::system::error_code ec;
        return boost::filesystem::is_directory(
            wave::util::complete_path(wave::util::create_path(name), ctx.get_current_directory()), ec);
    }

    // Asks the include object for the file. False makes Wave report the include as not found.
    template <class Context>
    bool locate_include_file(Context& ctx, std::string& file_path, bool is_system, const char*,
                             std::string& dir_path, std::string& native_name)
    {
        // A record still pending belongs to a file that was located but never entered. It has to
        // be closed before its slot is reused, or its data would never go back to the include
        // object.
        m_state->close_pending();
        if (!m_state->m_includes || names_folder(ctx, file_path))
            return false;
        // Null tells the include object that the request comes from the main file.
        const void* parent = m_state->m_stack.empty() ? nullptr : m_state->m_stack.back().m_data;
        const void* data = nullptr;
        std::uint32_t bytes = 0;
        const hresult hr = m_state->m_includes->open(is_system ? include_type::k_system : include_type::k_local,
                                                     file_path.c_str(), parent, &data, &bytes);
        if (d3d9::failed(hr))
            return false;
        open_file f;
        f.m_data = data;
        // A null pointer or zero bytes counts as an empty file and not as a failure.
        if (data && bytes)
            f.m_text = with_final_line_end(std::string_view(static_cast<const char*>(data), bytes));
        else
            f.m_text = "\n";
        m_state->m_pending = std::move(f);
        // Recorded so that positions Wave reports later under this name are recognised as an
        // include's.
        m_state->m_include_names.insert(file_path);
        // The name is passed on unchanged, since it must match the entry in m_include_names when
        // it comes back in a token position.
        native_name = file_path;
        dir_path.clear();
        return true;
    }

    // By now init_iterators has copied the pending text, so the record can move to the stack and
    // become the parent of further includes.
    template <class Context>
    void opened_include_file(const Context&, const std::string&, const std::string&, bool)
    {
        if (m_state->m_pending) {
            m_state->m_stack.push_back(std::move(*m_state->m_pending));
            m_state->m_pending.reset();
        }
    }

    template <class Context>
    void returning_from_include_file(const Context&)
    {
        if (!m_state->m_stack.empty()) {
            m_state->close(m_state->m_stack.back());
            m_state->m_stack.pop_back();
        }
    }

    template <class Context, class Container>
    void rescanned_macro(const Context&, const Container& result)
    {
        m_state->m_expanded += result.size();
        // Macros that name the previous one twice double at each level, so twenty short lines can
        // yield over a million tokens. The exception ends the run and is caught in
        // preprocess_effect.
        if (m_state->m_expanded > k_max_expanded_tokens)
            throw std::length_error("macro expansion too large");
    }
};

// Include files come from the pending record the hooks opened, not from the disk.
struct callback_input {
    template <class IterContext>
    class inner {
    public:
        template <class Position>
        static void init_iterators(IterContext& iter_ctx, const Position&, wave::language_support language)
        {
            using iterator_type = typename IterContext::iterator_type;
            run_state& state = *iter_ctx.ctx.get_hooks().m_state;
            // Copied into the iteration context because the lexer's iterators point into this
            // string for as long as the file is read. It must be filled before the iterators are
            // made.
            iter_ctx.m_text = state.m_pending ? state.m_pending->m_text : std::string("\n");
            iter_ctx.first = iterator_type(iter_ctx.m_text.begin(), iter_ctx.m_text.end(),
                                           Position(iter_ctx.filename), language);
            // A default-constructed lexer iterator marks the end.
            iter_ctx.last = iterator_type();
        }

        std::string m_text;
    };
};

using context = wave::context<std::string::iterator, lex_iterator, callback_input, hooks>;

// The token's category, compared as plain bits (the two enumerations differ).
bool in_category(wave::token_id id, wave::token_category category)
{
    const auto mask = static_cast<std::uint32_t>(wave::TokenTypeMask);
    return (static_cast<std::uint32_t>(id) & mask) == (static_cast<std::uint32_t>(category) & mask);
}

fx_token::kind kind_of(wave::token_id id)
{
    // Keywords and true or false are passed on as identifiers, so the reader of the tokens tells
    // them apart by their text.
    if (in_category(id, wave::IdentifierTokenType) || in_category(id, wave::KeywordTokenType) ||
        in_category(id, wave::BoolLiteralTokenType))
        return fx_token::kind::k_identifier;
    if (in_category(id, wave::IntegerLiteralTokenType) || in_category(id, wave::FloatingLiteralTokenType))
        return fx_token::kind::k_number;
    if (in_category(id, wave::StringLiteralTokenType))
        return fx_token::kind::k_string;
    if (in_category(id, wave::OperatorTokenType))
        return fx_token::kind::k_punct;
    return fx_token::kind::k_other;
}

// Line ends and the end marker count as space too. The caller drops them, and a token's line
// survives only in m_line.
bool is_space(wave::token_id id)
{
    return in_category(id, wave::WhiteSpaceTokenType) || in_category(id, wave::EOLTokenType) ||
           in_category(id, wave::EOFTokenType);
}

}  // namespace

std::string format_error(std::string_view file, std::uint32_t line, std::string_view text)
{
    std::string s(file);
    s += '(';
    s += std::to_string(line);
    s += "): error: ";
    s += text;
    s += '\n';
    return s;
}

bool preprocess_effect(std::string_view main_name, std::string_view text, const macro* macros, include* includes,
                       fx_source& out, std::string& errors)
{
    // The output is reset first. After a failure it can still hold the tokens read before the
    // error, so use it only when the result is true.
    out = fx_source{};
    out.m_files.emplace_back(main_name);
    // Index 0 is the main file, even if its first token comes after those of an include.
    std::map<std::string, std::uint32_t, std::less<>> file_index{{std::string(main_name), 0}};

    // Declared outside the try block: the Wave context is destroyed before it, and the handlers
    // can still look up include names.
    run_state state;
    state.m_includes = includes;
    hooks h;
    h.m_state = &state;
    // The context iterates over this string directly, so it has to stay alive and unchanged during
    // the run.
    std::string main_text = with_final_line_end(text);
    const std::string main_file(main_name);
    const auto shown_name = [&](const char* file) {
        return file && state.m_include_names.contains(file) ? std::string(file) : main_file;
    };
    try {
        context ctx(main_text.begin(), main_text.end(), main_file.c_str(), h);
        ctx.set_language(wave::language_support(wave::support_c99 | wave::support_option_insert_whitespace |
                                                wave::support_option_no_newline_at_end_of_file));
        ctx.set_max_include_nesting_depth(k_max_include_depth);
        // The array ends at an entry with a null name; a null array means no macros.
        for (const macro* m = macros; m && m->m_name; ++m) {
            std::string definition(m->m_name);
            // The "=" is added even without a definition. "NAME=" defines an empty macro, while a
            // bare "NAME" would make Wave define it as 1.
            definition += '=';
            if (m->m_definition)
                definition += m->m_definition;
            ctx.add_macro_definition(definition, true);
        }
        // Spaces are not kept as tokens; the flag tells the next token that some came before it,
        // which keeps "a (b)" distinct from "a(b)".
        bool space = false;
        for (auto it = ctx.begin(), end = ctx.end(); it != end; ++it) {
            const wave::token_id id = wave::token_id(*it);
            if (is_space(id)) {
                space = true;
                continue;
            }
            const auto& pos = it->get_position();
            std::string file(pos.get_file().c_str());
            if (!state.m_include_names.contains(file))
                file = main_file;
            auto found = file_index.find(file);
            if (found == file_index.end()) {
                // Files are numbered in the order their first token appears, so an include that
                // yields no tokens gets no entry.
                found = file_index.emplace(file, static_cast<std::uint32_t>(out.m_files.size())).first;
                out.m_files.push_back(file);
            }
            fx_token t;
            t.m_kind = kind_of(id);
            t.m_space_before = space;
            t.m_file = found->second;
            t.m_line = static_cast<std::uint32_t>(pos.get_line());
            t.m_text = it->get_value().c_str();
            out.m_tokens.push_back(std::move(t));
            space = false;
        }
    } catch (const wave::cpp_exception& e) {
        errors += format_error(shown_name(e.file_name()), static_cast<std::uint32_t>(e.line_no()), e.description());
        return false;
    } catch (const wave::cpplexer::cpplexer_exception& e) {
        errors += format_error(shown_name(e.file_name()), static_cast<std::uint32_t>(e.line_no()), e.description());
        return false;
    } catch (const std::exception& e) {
        errors += format_error(main_name, 0, e.what());
        return false;
    }
    return true;
}

}  // namespace d3dx
