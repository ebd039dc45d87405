// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plenth::savedState
{

/** A saved block opens with this number, then the text's length in bytes (both 32 bits, least
    significant byte first), then the text and a closing zero. */
constexpr unsigned int magic = 0x21324356;

/** The root element's name. */
constexpr const char* rootName = "KOVPlenth";

/** The attributes of one element, in their order, their values with the entities replaced. */
using Attributes = std::vector<std::pair<std::string, std::string>>;

/** What a saved block holds: the root's attributes (the learned values, the window size and
    any an older or newer version wrote) and each parameter element's. */
struct Contents
{
    Attributes root;
    std::vector<Attributes> parameters;
};

/** Reads a block as this product saves it: the frame above around single-line XML, an
    optional declaration, then the root element holding <PARAM .../> elements. Every byte is
    read here, and nothing is handed to a general parser.

    The block is refused (nothing at all) unless the text is whole, strict UTF-8 and well formed:
    every element closed by its own name (or the text cut short inside an end tag, which
    closes every element still open: what came before it loads), every attribute quoted, only the five named entities
    and numeric ones, no instruction after the declaration, no comment, CDATA or DOCTYPE, no
    more than a few elements deep, no more than 64 attributes on an element. Within a well-formed block what the format does not have is
    passed over: an element or attribute whose name is not ASCII, any element under the root
    other than PARAM, whatever a PARAM holds, text between elements, and a repeated attribute
    (the first counts). */
std::optional<Contents> read (const void* data, std::size_t size);

} // namespace plenth::savedState
