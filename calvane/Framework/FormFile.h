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
// and events name a handler registered with RegisterHandler.
//
// Form files (and the images made from them) are UTF-8. In a program whose
// text is Windows-1252 (the default, TextEncoding.h) text values are
// converted on the way in and out: "\u00e9" reads as the one byte 0xE9, and
// a character that Windows-1252 has no byte for is an error naming the
// component and the property. Under SetUtf8Text(true) texts pass unchanged. Components may
// own components of their own ("components" nests). A component that the
// owner already created in code under the same name (a form class that keeps
// typed pointers to its components) is not created again: the file's values
// are applied to it.
#pragma once

#include <any>
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>

#include "Forms.h"

namespace calvane {

template <class T>
struct IsStdFunction : std::false_type {};
template <class R, class... A>
struct IsStdFunction<std::function<R(A...)>> : std::true_type {};

// Makes Handler (a std::function of an event type) known to form files under Name.
void RegisterHandlerAny(const std::string& Name, std::any Handler);
// E must be the event type itself: a handler binds only to an event of
// exactly its type, so a lambda must be registered as, for example,
// RegisterHandler<TNotifyEvent>("Name", [](TObject*) {...}).
template <class E>
void RegisterHandler(const std::string& Name, E Handler) {
    static_assert(IsStdFunction<E>::value,
                  "RegisterHandler needs the event type: RegisterHandler<TNotifyEvent>(Name, Handler)");
    RegisterHandlerAny(Name, std::any(std::move(Handler)));
}
void UnregisterAllHandlers();

// Reads the file's components and properties into Root (a form or data
// module that is not yet loaded), then calls Loaded on every component.
// Each component's name is applied before its stored properties. Raises
// Exception naming the file, the component and the property for an unknown
// class, an unknown property, a value of the wrong type, or an unregistered
// handler, and Exception for text that is not JSON or nests deeper than 100
// levels.
void ReadFormFile(TComponent& Root, const std::string& FileName);
// The same from text; FileName only names the source in messages.
void ReadFormText(TComponent& Root, const std::string& Json, const std::string& FileName);

// Creates a component of the class that the file's top level names, which
// must be Base or a descendant of it (Base itself when the file names none),
// owned by Owner, and reads the file into it. Created, if given, runs between
// the creation and the reading. On failure the component is freed again and
// the Exception passed on.
TComponent* CreateFromFormFile(const std::string& FileName, TComponent* Owner, const TClassInfo& Base,
                               const std::function<void(TComponent&)>& Created = {});

// Form images. A program that ships with its form file pays for reading
// and parsing the JSON on every request. CompileFormText turns a form file
// into an image of flat records (FormImage.h) once, at build time (the
// calvane-formc tool writes it as a C++ source that defines a TFormImage, see
// the README); the program reads the records in place, with the same reader
// as files, getting the same components, properties and handlers as from the
// file, with the same errors. Form files stay readable at run time as they
// are.
struct TFormImage {
    const unsigned char* Data;
    size_t Size;
    const char* FileName;  // the form file it was made from, for messages
    // Set by the source calvane-formc generates, which checks its image
    // with FormImageIsWhole when it is compiled (a static_assert): such an
    // image is part of the program and is not checked again each time it is
    // read. Any other image is checked before it is read.
    bool CheckedAtBuild = false;
};
// Raises Exception for text that is not a valid form file (as reading it
// would); classes and properties are checked when the image is read.
std::string CompileFormText(const std::string& Json, const std::string& FileName);
void ReadFormImage(TComponent& Root, const TFormImage& Image);
// CreateFromFormFile for an image.
TComponent* CreateFromFormImage(const TFormImage& Image, TComponent* Owner, const TClassInfo& Base,
                                const std::function<void(TComponent&)>& Created = {});

// Writes Root and its components as a form file; only values that differ
// from their declared default are stored. Raises Exception naming the file
// (WriteFormText: the form), the component and the property for a text that
// is not valid UTF-8 in a program with UTF-8 text; WriteFormFile then leaves
// the file untouched.
std::string WriteFormText(const TComponent& Root);
void WriteFormFile(const TComponent& Root, const std::string& FileName);

}  // namespace calvane
