// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Tags.h"

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>

#include <array>

namespace plenth::master
{
namespace
{
    /** The words kept: what players and distributors tell tracks apart by. */
    constexpr std::array keptWords { "TITLE", "ARTIST", "ALBUM", "ALBUMARTIST", "TRACKNUMBER", "DISCNUMBER", "DATE", "GENRE", "COMMENT" };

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
    TagLib::FileRef ref (path.c_str(), false);
    if (ref.isNull())
        return tags;
    const auto properties = ref.file()->properties();
    for (const char* key : keptWords)
        if (const auto found = properties.find (key); found != properties.end())
            for (const auto& value : found->second)
                tags.words[key].push_back (value.to8Bit (true));
    // Vorbis comments may hold the comment as DESCRIPTION, which TagLib's own comment reads
    if (tags.words.count ("COMMENT") == 0 && ref.tag() != nullptr && ! ref.tag()->comment().isEmpty())
        tags.words["COMMENT"].push_back (ref.tag()->comment().to8Bit (true));

    auto* file = ref.file();
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*> (file))
        for (const auto* picture : flac->pictureList())
            tags.pictures.push_back (pictureOf (*picture));
    else if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*> (file))
        for (const auto* picture : vorbis->tag()->pictureList())
            tags.pictures.push_back (pictureOf (*picture));
    else if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*> (file))
        readPictures (mp3->ID3v2Tag(), tags.pictures);
    else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*> (file))
        readPictures (wav->hasID3v2Tag() ? wav->ID3v2Tag() : nullptr, tags.pictures);
    else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*> (file))
        readPictures (aiff->hasID3v2Tag() ? aiff->tag() : nullptr, tags.pictures);
    return tags;
}

bool writeTags (const std::string& path, const Tags& tags, std::string& error)
{
    if (tags.empty())
        return true;
    TagLib::FileRef ref (path.c_str(), false);
    if (ref.isNull())
    {
        error = "cannot add tags to " + path;
        return false;
    }
    TagLib::PropertyMap properties;
    for (const auto& [key, values] : tags.words)
    {
        TagLib::StringList list;
        for (const auto& value : values)
            list.append (text (value));
        properties.insert (key, list);
    }
    auto* file = ref.file();
    file->setProperties (properties);

    if (auto* flac = dynamic_cast<TagLib::FLAC::File*> (file))
        for (const auto& picture : tags.pictures)
            flac->addPicture (flacPicture (picture));
    else if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*> (file))
        for (const auto& picture : tags.pictures)
            vorbis->tag()->addPicture (flacPicture (picture));
    else if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*> (file))
        addPictures (*mp3->ID3v2Tag (true), tags.pictures);
    else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*> (file))
        addPictures (*wav->ID3v2Tag(), tags.pictures);
    else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*> (file))
        addPictures (*aiff->tag(), tags.pictures);

    if (! file->save())
    {
        error = "cannot add tags to " + path;
        return false;
    }
    return true;
}

} // namespace plenth::master
