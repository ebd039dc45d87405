// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// The parameters as the host sees them (their numbers, ranges and texts both ways), the
// host's changes to them, and what the window changes for the host.
#include "ClapChanges.h"

#include <clap/ext/params.h>

#include <cstring>

namespace plenth::clap
{
namespace
{
    double plainOf (const juce::RangedAudioParameter& p, float normalised) { return (double) p.convertFrom0to1 (normalised); }

    void copyText (const juce::String& text, char* into, uint32_t capacity)
    {
        if (capacity == 0)
            return;
        const auto utf8 = text.toStdString();
        const auto length = std::min<size_t> (utf8.size(), capacity - 1);
        std::memcpy (into, utf8.data(), length);
        into[length] = '\0';
    }
} // namespace

const HostParameter* Plugin::parameterWithId (clap_id id) const noexcept
{
    for (const auto& p : parameters)
        if (p.id == id)
            return &p;
    return nullptr;
}

bool Plugin::parameterInfo (uint32_t index, clap_param_info_t* info) const
{
    if (index >= parameters.size())
        return false;
    const auto& [parameter, processorsValue, id, isBypass] = parameters[index];
    juce::ignoreUnused (processorsValue);
    *info = {};
    info->id = id;
    const auto flag = [] (bool set, clap_param_info_flags f)
    { return set ? f : (clap_param_info_flags) 0; };
    info->flags = flag (parameter->isAutomatable() || isBypass, CLAP_PARAM_IS_AUTOMATABLE) | flag (parameter->isDiscrete(), CLAP_PARAM_IS_STEPPED)
                  | flag (isBypass, CLAP_PARAM_IS_BYPASS);
    copyText (parameter->getName (CLAP_NAME_SIZE), info->name, CLAP_NAME_SIZE);
    const auto& range = parameter->getNormalisableRange();
    info->min_value = range.start;
    info->max_value = range.end;
    info->default_value = plainOf (*parameter, parameter->getDefaultValue());
    return true;
}

bool Plugin::parameterValue (clap_id id, double* value) const
{
    const auto* p = parameterWithId (id);
    if (p == nullptr)
        return false;
    *value = plainOf (*p->parameter, p->parameter->getValue());
    return true;
}

bool Plugin::valueToText (clap_id id, double value, char* text, uint32_t capacity) const
{
    const auto* p = parameterWithId (id);
    if (p == nullptr)
        return false;
    copyText (p->parameter->getText (p->parameter->convertTo0to1 ((float) value), (int) capacity), text, capacity);
    return true;
}

bool Plugin::textToValue (clap_id id, const char* text, double* value) const
{
    const auto* p = parameterWithId (id);
    if (p == nullptr || text == nullptr)
        return false;
    *value = plainOf (*p->parameter, p->parameter->getValueForText (juce::String::fromUTF8 (text)));
    return true;
}

void Plugin::flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    const uint32_t count = in != nullptr ? in->size (in) : 0;
    for (uint32_t i = 0; i < count; ++i)
        takeEvent (*in->get (in, i));
    sendChanges (out);
    if (isOnMainThread())
        changes->tellListeners();
}

void Plugin::sendChanges (const clap_output_events_t* out) noexcept
{
    changes->sendAll ([out] (const ChangesFromTheWindow::Change& change)
                      {
                          if (out == nullptr)
                              return;
                          if (change.type == CLAP_EVENT_PARAM_VALUE)
                          {
                              clap_event_param_value_t event {};
                              event.header = { sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
                              event.param_id = change.id;
                              event.note_id = -1;
                              event.port_index = event.channel = event.key = -1;
                              event.value = change.value;
                              out->try_push (out, &event.header);
                          }
                          else
                          {
                              clap_event_param_gesture_t event {};
                              event.header = { sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, change.type, 0 };
                              event.param_id = change.id;
                              out->try_push (out, &event.header);
                          } });
}

//==============================================================================
Plugin::ChangesFromTheWindow::ChangesFromTheWindow (Plugin& p)
    : plugin (p)
    , fromTheHost (p.parameters.size())
{
    jassert (plugin.parameters.size() <= 32); // one bit each in untold
    for (auto& value : fromTheHost)
        value.store (-1.0f);
    plugin.processor().addListener (this);
}

void Plugin::ChangesFromTheWindow::takeFromTheHost (size_t index, double plain) noexcept
{
    const auto& p = plugin.parameters[index];
    // The parameter's value and the processor's reading of it (as the processor's own
    // listener would make it), both atomics; the listeners' calls lock, so they wait.
    p.parameter->setValue (p.parameter->convertTo0to1 ((float) plain));
    const float normalised = p.parameter->getValue();
    if (p.processorsValue != nullptr)
        p.processorsValue->store (p.parameter->convertFrom0to1 (normalised));
    fromTheHost[index].store (normalised);
    untold.fetch_or (1u << index);
    plugin.host->request_callback (plugin.host);
}

void Plugin::ChangesFromTheWindow::tellListeners()
{
    const auto indices = untold.exchange (0);
    for (size_t index = 0; index < plugin.parameters.size(); ++index)
        if ((indices & (1u << index)) != 0)
        {
            auto* parameter = plugin.parameters[index].parameter;
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
        }
}

Plugin::ChangesFromTheWindow::~ChangesFromTheWindow() { plugin.processor().removeListener (this); }

void Plugin::ChangesFromTheWindow::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    const bool isTheHostsOwn = index >= 0 && (size_t) index < fromTheHost.size() && fromTheHost[(size_t) index].load() == newValue;
    if (! isLoading && ! isTheHostsOwn)
        keep (CLAP_EVENT_PARAM_VALUE, index, newValue);
}

void Plugin::ChangesFromTheWindow::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    keep (CLAP_EVENT_PARAM_GESTURE_BEGIN, index, 0.0f);
}

void Plugin::ChangesFromTheWindow::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    keep (CLAP_EVENT_PARAM_GESTURE_END, index, 0.0f);
}

void Plugin::ChangesFromTheWindow::keep (uint16_t type, int index, float normalised)
{
    if (index < 0 || (size_t) index >= plugin.parameters.size())
        return;
    const auto& p = plugin.parameters[(size_t) index];
    const auto scope = fifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 == 0)
        return; // a host that never takes them: the newest are dropped, nothing waits
    ring[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = { type, p.id, plainOf (*p.parameter, normalised) };
    // a host that is not processing takes them in a flush, when it is asked
    if (! plugin.isProcessing.load())
        if (const auto* params = plugin.hostExtension<clap_host_params_t> (CLAP_EXT_PARAMS))
            params->request_flush (plugin.host);
}

} // namespace plenth::clap
