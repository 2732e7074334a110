#pragma once
// Localisation of the host's user-visible texts.
//
// Texts are found by (context, key). A context is usually the source module that owns the texts
// (for example the library's error table); a catalogue of translations is registered per context.
// Localize answers the catalogue's text when the context has a catalogue with the key, and the
// English default otherwise (an empty text for a null default). The pointer it answers stays valid
// for the life of the process, also after the catalogue is replaced or removed, because callers
// keep it in tables that live as long as the library.
//
// The note for translators is kept with the request (tests can read it) and changes no text. The
// callback, when given, is called once with the text that Localize answers, before it returns.
//
// nat110 is the host's translation of short texts. This host carries only English, so it answers
// its argument, except that a leading message marker "##" followed by two digits (the host's tag of
// which catalogue a short text belongs to, as in "##06Subtract") is not part of the text and is
// skipped. The answer points into the argument.

#include <map>
#include <string>

namespace Vorn::System::L10N
{
using Callback = void (*)(const char* localizedText);

const char* Localize(const char* context, const char* key, const char* defaultText,
                     const char* note, Callback callback);

// Replaces the catalogue of context (key -> text).
void RegisterCatalogue(const char* context, const std::map<std::string, std::string>& entries);
void UnregisterCatalogue(const char* context);

// Number of Localize calls since start or the last ResetCounters; the note of the last call.
int         LocalizeCallCount();
std::string LastNote();
void        ResetCounters();
} // namespace Vorn::System::L10N

const char* nat110(const char* text);
