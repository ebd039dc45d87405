// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Tags.h"
#include "NewFile.h"
#include "Platform.h"

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace plenth::master
{
namespace
{
    /** Words that describe the input's loudness: a player would turn the master by them. */
    bool isAboutLoudness (const std::string& key)
    {
        return key.starts_with ("REPLAYGAIN_") || (key.starts_with ("R128_") && key.ends_with ("_GAIN"));
    }

    /** The words an INFO chunk holds, with libsndfile's ids for them. */
    constexpr std::pair<std::string_view, int> infoWords[] {
        { "TITLE", SF_STR_TITLE },
        { "ARTIST", SF_STR_ARTIST },
        { "ALBUM", SF_STR_ALBUM },
        { "DATE", SF_STR_DATE },
        { "GENRE", SF_STR_GENRE },
        { "COMMENT", SF_STR_COMMENT },
        { "TRACKNUMBER", SF_STR_TRACKNUMBER },
        { "COPYRIGHT", SF_STR_COPYRIGHT },
    };

    std::string countOf (size_t n, const char* one, const char* many) { return std::to_string (n) + " " + (n == 1 ? one : many); }

    /** Everything of the tags, as a warning names it. */
    std::vector<std::string> everything (const Tags& tags)
    {
        std::vector<std::string> names;
        for (const auto& word : tags.words)
            names.push_back (word.first);
        if (! tags.pictures.empty())
            names.push_back (countOf (tags.pictures.size(), "picture", "pictures"));
        return names;
    }

    TagLib::String text (const std::string& s) { return TagLib::String (s, TagLib::String::UTF8); }
    TagLib::ByteVector bytes (const std::vector<char>& data) { return TagLib::ByteVector (data.data(), (unsigned) data.size()); }
    std::vector<char> bytes (const TagLib::ByteVector& data) { return std::vector<char> (data.begin(), data.end()); }

    Tags::Picture pictureOf (const TagLib::FLAC::Picture& p)
    {
        return { p.mimeType().to8Bit (true), p.description().to8Bit (true), (int) p.type(), bytes (p.data()) };
    }

    Tags::Picture pictureOf (const TagLib::ID3v2::AttachedPictureFrame& p)
    {
        return { p.mimeType().to8Bit (true), p.description().to8Bit (true), (int) p.type(), bytes (p.picture()) };
    }

    /** FLAC and Ogg hold pictures as FLAC picture blocks. */
    TagLib::FLAC::Picture* flacPicture (const Tags::Picture& picture)
    {
        auto* p = new TagLib::FLAC::Picture();
        p->setMimeType (text (picture.mimeType));
        p->setDescription (text (picture.description));
        p->setType ((TagLib::FLAC::Picture::Type) picture.type);
        p->setData (bytes (picture.data));
        return p;
    }

    /** MP3, WAV and AIFF hold them as ID3v2 frames. */
    void addPictures (TagLib::ID3v2::Tag& tag, const std::vector<Tags::Picture>& pictures)
    {
        for (const auto& picture : pictures)
        {
            auto* frame = new TagLib::ID3v2::AttachedPictureFrame();
            frame->setMimeType (text (picture.mimeType));
            frame->setDescription (text (picture.description));
            frame->setType ((TagLib::ID3v2::AttachedPictureFrame::Type) picture.type);
            frame->setPicture (bytes (picture.data));
            tag.addFrame (frame);
        }
    }

    void readPictures (const TagLib::ID3v2::Tag* tag, std::vector<Tags::Picture>& pictures)
    {
        if (tag == nullptr)
            return;
        for (const auto* frame : tag->frameList ("APIC"))
            if (const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*> (frame))
                pictures.push_back (pictureOf (*picture));
    }
} // namespace

Tags readTags (const std::string& path)
{
    Tags tags;
    const auto fileName = pathOf (path); // TagLib keeps the pointer while the file is open
    TagLib::FileRef ref (fileName.c_str(), false);
    if (ref.isNull())
        return tags;
    for (const auto& [key, values] : ref.file()->properties())
        if (const auto name = key.to8Bit (true); ! isAboutLoudness (name))
            for (const auto& value : values)
                tags.words[name].push_back (value.to8Bit (true));
    // Vorbis comments may hold the comment as DESCRIPTION, which TagLib's own comment reads
    if (tags.words.count ("COMMENT") == 0 && tags.words.count ("DESCRIPTION") == 0 && ref.tag() != nullptr && ! ref.tag()->comment().isEmpty())
        tags.words["COMMENT"].push_back (ref.tag()->comment().to8Bit (true));

    auto* file = ref.file();
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*> (file))
        for (const auto* picture : flac->pictureList())
            tags.pictures.push_back (pictureOf (*picture));
    else if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*> (file))
        for (const auto* picture : vorbis->tag()->pictureList())
            tags.pictures.push_back (pictureOf (*picture));
    else if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*> (file))
        for (const auto* picture : opus->tag()->pictureList())
            tags.pictures.push_back (pictureOf (*picture));
    else if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*> (file))
        readPictures (mp3->ID3v2Tag(), tags.pictures);
    else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*> (file))
        readPictures (wav->hasID3v2Tag() ? wav->ID3v2Tag() : nullptr, tags.pictures);
    else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*> (file))
        readPictures (aiff->hasID3v2Tag() ? aiff->tag() : nullptr, tags.pictures);
    return tags;
}

namespace
{
    /** The file being made, for TagLib: through its descriptor, or on Windows, where TagLib
        would take over the descriptor's handle and opens a file only alone, by its hidden name. */
    std::unique_ptr<TagLib::FileStream> streamOf (NewFile& file)
    {
        if (const auto name = file.openedByName())
            return std::make_unique<TagLib::FileStream> (name->c_str());
        const int descriptor = duplicateFromStart (file.descriptor()); // TagLib closes it
        return descriptor >= 0 ? std::make_unique<TagLib::FileStream> (descriptor) : nullptr;
    }

    /** TagLib's reader of what this program writes, told by the container rather than guessed. */
    std::unique_ptr<TagLib::File> taggable (TagLib::FileStream& stream, OutputFormat::Container container)
    {
        using Container = OutputFormat::Container;
        switch (container)
        {
            case Container::flac:
                return std::make_unique<TagLib::FLAC::File> (&stream, TagLib::ID3v2::FrameFactory::instance(), false);
            case Container::mp3:
                return std::make_unique<TagLib::MPEG::File> (&stream, TagLib::ID3v2::FrameFactory::instance(), false);
            case Container::ogg:
                return std::make_unique<TagLib::Ogg::Vorbis::File> (&stream, false);
            case Container::aiff:
                return std::make_unique<TagLib::RIFF::AIFF::File> (&stream, false);
            case Container::wav:
                break;
        }
        return std::make_unique<TagLib::RIFF::WAV::File> (&stream, false);
    }
} // namespace

namespace
{
    /** The tags written into a file TagLib has open. */
    std::vector<std::string> tag (TagLib::File* file, const Tags& tags)
    {
        TagLib::PropertyMap properties;
        for (const auto& [key, values] : tags.words)
        {
            TagLib::StringList list;
            for (const auto& value : values)
                list.append (text (value));
            properties.insert (text (key), list);
        }
        const auto refused = file->setProperties (properties);

        if (auto* flac = dynamic_cast<TagLib::FLAC::File*> (file))
            for (const auto& picture : tags.pictures)
                flac->addPicture (flacPicture (picture));
        else if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*> (file))
            for (const auto& picture : tags.pictures)
                vorbis->tag()->addPicture (flacPicture (picture));
        else if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*> (file))
            for (const auto& picture : tags.pictures)
                opus->tag()->addPicture (flacPicture (picture));
        else if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*> (file))
            addPictures (*mp3->ID3v2Tag (true), tags.pictures);
        else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*> (file))
            addPictures (*wav->ID3v2Tag(), tags.pictures);
        else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*> (file))
            addPictures (*aiff->tag(), tags.pictures);

        if (! file->save())
            return everything (tags);
        std::vector<std::string> lost;
        for (const auto& [key, values] : refused)
            lost.push_back (key.to8Bit (true));
        return lost;
    }
} // namespace

std::vector<std::string> writeTags (const std::string& path, const Tags& tags)
{
    if (tags.empty())
        return {};
    const auto fileName = pathOf (path); // TagLib keeps the pointer while the file is open
    TagLib::FileRef ref (fileName.c_str(), false);
    return ref.isNull() ? everything (tags) : tag (ref.file(), tags);
}

std::vector<std::string> writeTags (NewFile& into, OutputFormat::Container container, const Tags& tags)
{
    if (tags.empty())
        return {};
    const auto stream = streamOf (into);
    if (stream == nullptr || ! stream->isOpen())
        return everything (tags);
    const auto tagged = taggable (*stream, container);
    return tagged->isValid() ? tag (tagged.get(), tags) : everything (tags);
}

std::vector<std::pair<int, std::string>> infoChunkWords (const Tags& tags)
{
    std::vector<std::pair<int, std::string>> words;
    for (const auto& [key, id] : infoWords)
        if (const auto found = tags.words.find (std::string (key)); found != tags.words.end() && ! found->second.empty())
            words.emplace_back (id, found->second.front());
    return words;
}

std::vector<std::string> lostInInfoChunk (const Tags& tags)
{
    std::vector<std::string> lost;
    for (const auto& word : tags.words)
    {
        const bool held = std::any_of (std::begin (infoWords), std::end (infoWords), [&] (const auto& w)
                                       { return w.first == word.first; });
        if (! held || word.second.size() > 1)
            lost.push_back (word.first);
    }
    if (! tags.pictures.empty())
        lost.push_back (countOf (tags.pictures.size(), "picture", "pictures"));
    return lost;
}

} // namespace plenth::master
