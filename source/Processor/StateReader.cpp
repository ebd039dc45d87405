// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "StateReader.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace plenth::savedState
{
namespace
{
    // deeper than the format goes (a root holding parameters), with room for what a newer
    // version may add; a damaged block cannot take the reader deeper than this
    constexpr int deepestElement = 8;
    // far more than any version writes (the root has six); the check for a repeated name
    // compares with each kept one, so this also bounds the time a damaged block takes
    constexpr size_t mostAttributes = 64;

    std::uint32_t littleEndian32 (const unsigned char* bytes)
    {
        return (std::uint32_t) bytes[0] | (std::uint32_t) bytes[1] << 8 | (std::uint32_t) bytes[2] << 16 | (std::uint32_t) bytes[3] << 24;
    }

    /** Strict UTF-8, as JUCE writes back only what it is: every character in its shortest
        form, no surrogate halves, nothing past U+10FFFF. Anything else would load as a
        character that saves as a reference this reader refuses. */
    bool isUtf8 (std::string_view text)
    {
        for (size_t i = 0; i < text.size();)
        {
            const auto lead = (unsigned char) text[i++];
            if (lead < 0x80)
                continue;
            // the range of the first continuation byte is what rules out overlong forms,
            // surrogates and code points past U+10FFFF
            int following = 0;
            unsigned char low = 0x80, high = 0xbf;
            if (lead >= 0xc2 && lead <= 0xdf)
                following = 1;
            else if (lead >= 0xe0 && lead <= 0xef)
            {
                following = 2;
                low = lead == 0xe0 ? 0xa0 : 0x80;
                high = lead == 0xed ? 0x9f : 0xbf;
            }
            else if (lead >= 0xf0 && lead <= 0xf4)
            {
                following = 3;
                low = lead == 0xf0 ? 0x90 : 0x80;
                high = lead == 0xf4 ? 0x8f : 0xbf;
            }
            else
                return false;
            if (text.size() - i < (size_t) following)
                return false;
            for (int n = 0; n < following; ++n, low = 0x80, high = 0xbf)
            {
                const auto c = (unsigned char) text[i++];
                if (c < low || c > high)
                    return false;
            }
        }
        return true;
    }

    bool isSpace (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    bool isNameByte (char c)
    {
        const auto b = (unsigned char) c;
        return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' || b == '-' || b == ':' || b == '.' || b >= 0x80;
    }

    bool isAscii (std::string_view name)
    {
        return std::none_of (name.begin(), name.end(), [] (char c)
                             { return (unsigned char) c >= 0x80; });
    }

    void appendUtf8 (std::string& out, std::uint32_t c)
    {
        if (c < 0x80)
            out += (char) c;
        else if (c < 0x800)
            out += { (char) (0xc0 | c >> 6), (char) (0x80 | (c & 0x3f)) };
        else if (c < 0x10000)
            out += { (char) (0xe0 | c >> 12), (char) (0x80 | ((c >> 6) & 0x3f)), (char) (0x80 | (c & 0x3f)) };
        else
            out += { (char) (0xf0 | c >> 18), (char) (0x80 | ((c >> 12) & 0x3f)), (char) (0x80 | ((c >> 6) & 0x3f)), (char) (0x80 | (c & 0x3f)) };
    }

    /** The character an entity's text (between '&' and ';') stands for, appended to out. */
    bool appendEntity (std::string& out, std::string_view entity)
    {
        constexpr std::pair<std::string_view, char> named[] { { "amp", '&' }, { "lt", '<' }, { "gt", '>' }, { "quot", '"' }, { "apos", '\'' } };
        for (const auto& [name, character] : named)
            if (entity == name)
            {
                out += character;
                return true;
            }
        if (entity.size() < 2 || entity[0] != '#')
            return false;

        const bool hex = entity[1] == 'x';
        const auto digits = entity.substr (hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8)
            return false;
        std::uint32_t code = 0;
        for (const char d : digits)
        {
            const int value = d >= '0' && d <= '9' ? d - '0' : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                                                           : hex && d >= 'A' && d <= 'F'   ? d - 'A' + 10
                                                                                           : -1;
            if (value < 0)
                return false;
            code = code * (hex ? 16u : 10u) + (std::uint32_t) value;
        }
        if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        appendUtf8 (out, code);
        return true;
    }

    /** One pass over the text, front to back; any fault leaves it failed and ends it. */
    class Reader
    {
    public:
        explicit Reader (std::string_view textToRead)
            : text (textToRead)
        {
        }

        std::optional<Contents> document()
        {
            skipSpace();
            if (startsWith ("<?xml"))
            {
                const auto end = text.find ("?>", at);
                if (end == std::string_view::npos)
                    return std::nullopt;
                at = end + 2;
            }
            skipSpace();
            Contents contents;
            if (! element (0, &contents))
                return std::nullopt;
            skipSpace();
            if (at != text.size())
                return std::nullopt;
            return contents;
        }

    private:
        std::string_view text;
        size_t at = 0;
        bool cutInAnEndTag = false;

        bool startsWith (std::string_view s) const { return text.substr (at).starts_with (s); }
        void skipSpace()
        {
            while (at < text.size() && isSpace (text[at]))
                ++at;
        }

        std::string_view name()
        {
            const size_t start = at;
            while (at < text.size() && isNameByte (text[at]))
                ++at;
            return text.substr (start, at - start);
        }

        /** A quoted value, its entities replaced; or nothing. */
        std::optional<std::string> quoted()
        {
            if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
                return std::nullopt;
            const char quote = text[at++];
            std::string value;
            while (at < text.size() && text[at] != quote)
            {
                const char c = text[at++];
                if (c == '<')
                    return std::nullopt;
                if (c != '&')
                {
                    value += c;
                    continue;
                }
                const auto end = text.find (';', at);
                if (end == std::string_view::npos || ! appendEntity (value, text.substr (at, end - at)))
                    return std::nullopt;
                at = end + 1;
            }
            if (at >= text.size())
                return std::nullopt;
            ++at;
            return value;
        }

        /** The attributes up to the end of a start tag; whether the element goes on to hold
            something (false after "/>"), or nothing for a fault. */
        std::optional<bool> attributes (Attributes* kept)
        {
            for (size_t count = 0;;)
            {
                const size_t before = at;
                skipSpace();
                if (startsWith ("/>") || startsWith (">"))
                {
                    const bool holdsMore = text[at] == '>';
                    at += holdsMore ? 1 : 2;
                    return holdsMore;
                }
                if (at == before)
                    return std::nullopt; // an attribute must follow white space
                const auto attributeName = name();
                if (attributeName.empty())
                    return std::nullopt;
                skipSpace();
                if (at >= text.size() || text[at++] != '=')
                    return std::nullopt;
                skipSpace();
                auto value = quoted();
                if (! value)
                    return std::nullopt;
                if (++count > mostAttributes)
                    return std::nullopt;
                const auto isNamed = [&] (const auto& a)
                { return a.first == attributeName; };
                if (kept != nullptr && isAscii (attributeName) && std::none_of (kept->begin(), kept->end(), isNamed))
                    kept->emplace_back (attributeName, std::move (*value));
            }
        }

        /** An element from its '<' to its end. Its attributes go to contents when it is the
            root (at depth 0), and a PARAM under the root adds a parameter. */
        bool element (int depth, Contents* contents)
        {
            if (depth > deepestElement || ! startsWith ("<"))
                return false;
            ++at;
            const auto elementName = name();
            if (elementName.empty() || (depth == 0 && elementName != rootName))
                return false;

            Attributes* kept = nullptr;
            Attributes parameter;
            if (depth == 0)
                kept = &contents->root;
            else if (depth == 1 && elementName == "PARAM")
                kept = &parameter;

            const auto holdsMore = attributes (kept);
            if (! holdsMore || (*holdsMore && ! children (depth, elementName, depth == 0 ? contents : nullptr)))
                return false;
            if (kept == &parameter)
                contents->parameters.push_back (std::move (parameter));
            return true;
        }

        /** What an element holds, up to and including its end tag. */
        bool children (int depth, std::string_view elementName, Contents* contents)
        {
            for (;;)
            {
                if (cutInAnEndTag)
                    return true;
                const auto next = text.find ('<', at);
                if (next == std::string_view::npos)
                    return false;
                at = next; // text between elements is passed over
                if (startsWith ("</") && text.find ('>', at) == std::string_view::npos)
                {
                    // a block cut short in an end tag: what came before it is whole
                    cutInAnEndTag = true;
                    at = text.size();
                    return true;
                }
                if (startsWith ("</"))
                {
                    at += 2;
                    if (name() != elementName)
                        return false;
                    skipSpace();
                    if (! startsWith (">"))
                        return false;
                    ++at;
                    return true;
                }
                if (startsWith ("<!") || startsWith ("<?"))
                    return false;
                Contents ignored;
                if (! element (depth + 1, contents != nullptr ? contents : &ignored))
                    return false;
            }
        }
    };
} // namespace

std::optional<Contents> read (const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (data == nullptr || size <= 8 || littleEndian32 (bytes) != magic)
        return std::nullopt;
    const auto length = (std::int32_t) littleEndian32 (bytes + 4);
    if (length <= 0)
        return std::nullopt;

    std::string_view text (reinterpret_cast<const char*> (bytes + 8), std::min (size - 8, (std::size_t) length));
    text = text.substr (0, text.find ('\0'));
    if (! isUtf8 (text))
        return std::nullopt;
    return Reader (text).document();
}

} // namespace plenth::savedState
