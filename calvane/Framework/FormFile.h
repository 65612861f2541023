// JSON form files. A form file describes one form or data module:
//
//   { "class": "TForm", "name": "MainForm",
//     "properties": { "Caption": "Shop" },
//     "components": [
//       { "class": "TGeneralHttpEngine", "name": "Engine",
//         "properties": { "AutoReadLimit": 20000, "OnExecRequest": "EngineExec" } } ] }
//
// Booleans, integers and texts are JSON values, enumerations are their value
// names, string lists are arrays of texts, sub-objects are nested objects,
// and events name a handler registered with RegisterHandler. Components may
// own components of their own ("components" nests).
#pragma once

#include <any>
#include <string>

#include "Forms.h"

namespace calvane {

// Makes Handler (a std::function of an event type) known to form files under Name.
void RegisterHandlerAny(const std::string& Name, std::any Handler);
template <class E>
void RegisterHandler(const std::string& Name, E Handler) {
    RegisterHandlerAny(Name, std::any(std::move(Handler)));
}
void UnregisterAllHandlers();

// Reads the file's components and properties into Root (a form or data
// module that is not yet loaded), then calls Loaded on every component.
// Each component's name is applied before its stored properties. Raises
// Exception naming the file, the component and the property for an unknown
// class, an unknown property, a value of the wrong type, or an unregistered
// handler.
void ReadFormFile(TComponent& Root, const std::string& FileName);
// The same from text; FileName only names the source in messages.
void ReadFormText(TComponent& Root, const std::string& Json, const std::string& FileName);

// Writes Root and its components as a form file; only values that differ
// from their declared default are stored.
std::string WriteFormText(const TComponent& Root);
void WriteFormFile(const TComponent& Root, const std::string& FileName);

}  // namespace calvane
