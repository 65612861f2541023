// calvane-propref: writes the property reference (docs/properties.md) from
// the components' own property tables (name, type, default, in published
// order) and the descriptions in docs/property-descriptions.txt, or checks
// that a committed reference is still what the tables give.
//
//   calvane-propref DESCRIPTIONS > docs/properties.md
//   calvane-propref --check DESCRIPTIONS docs/properties.md
//
// The descriptions file holds one line per property, "Class.Property: text",
// keyed by the class that declares the property (a sub-object's properties
// by the sub-object's class); "#" starts a comment line. A property without
// a description, or a description of no property, is an error: the reference
// covers every property and nothing else.
#include <calvane/PgDB/PgDB.h>
#include <calvane/SQLiteDB/SQLiteDB.h>
#include <calvane/calvane.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

using namespace calvane;

namespace {

struct Documented {
    const TClassInfo& Info;
    const char* Unit;
};

// Every component an application places or names in a form file.
std::vector<Documented> Classes() {
    return {
        {TForm::StaticClassInfo(), "Framework"},
        {TDataModule::StaticClassInfo(), "Framework"},
        {TGeneralHttpEngine::StaticClassInfo(), "GenEng"},
        {THttpMaster::StaticClassInfo(), "HUtils"},
        {THttpMemoFilter::StaticClassInfo(), "HUtils"},
        {THttpFileFilter::StaticClassInfo(), "HUtils"},
        {THttpInput::StaticClassInfo(), "HUtils"},
        {THttpSelect::StaticClassInfo(), "HUtils"},
        {THttpDBGrid::StaticClassInfo(), "HDBUtils"},
        {THttpDBSelect::StaticClassInfo(), "HDBUtils"},
        {TDataSource::StaticClassInfo(), "DB"},
        {TMemDataSet::StaticClassInfo(), "DB"},
        {TSQLiteQuery::StaticClassInfo(), "SQLiteDB"},
        {TPgQuery::StaticClassInfo(), "PgDB"},
    };
}

using Descriptions = std::map<std::string, std::string>;

Descriptions ReadDescriptions(const std::string& File) {
    std::ifstream in(File);
    if (!in) throw Exception(File + ": cannot open");
    Descriptions d;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty() || line[0] == '#') continue;
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) throw Exception(File + ":" + std::to_string(n) + ": no \"Class.Property: \"");
        d[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return d;
}

// The topmost class in Info's chain that has the property: the one that
// declares it, whose description it shares with every descendant.
const TClassInfo& DeclaringClass(const TClassInfo& Info, std::string_view Prop) {
    const TClassInfo* declaring = &Info;
    for (const TClassInfo* c = Info.Parent(); c; c = c->Parent())
        if (c->FindProp(Prop)) declaring = c;
    return *declaring;
}

std::string TypeText(const TPropInfo& p) {
    switch (p.Kind) {
        case TPropKind::Bool: return "Boolean";
        case TPropKind::Int: return "integer";
        case TPropKind::String: return "text";
        case TPropKind::Enum: {
            std::string names;
            for (std::string_view n : p.EnumNames) names += (names.empty() ? "`" : ", `") + std::string(n) + "`";
            return "one of " + names;
        }
        case TPropKind::Strings: return "list of texts";
        case TPropKind::Object: return "object";
        case TPropKind::Event: return "event `" + std::string(p.EventTypeName) + "`";
        case TPropKind::Component:
            return "component name (`" + std::string(p.ComponentClass().Name()) + "`)";
    }
    return "?";
}

std::string ValueText(const TPropInfo& p, const TPropValue& v);

// The declared default; a property without one is always stored, and shows
// the value a new component starts with.
std::string DefaultText(const TPropInfo& p, const TPersistent& Obj) {
    if (p.Kind == TPropKind::Object) return "";
    if (p.Kind == TPropKind::Event) return "unassigned";
    if (!p.Default) return "none (new: " + ValueText(p, p.Get(Obj)) + ")";
    return ValueText(p, *p.Default);
}

std::string ValueText(const TPropInfo& p, const TPropValue& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b ? "`true`" : "`false`";
    if (const int64_t* i = std::get_if<int64_t>(&v)) {
        if (p.Kind == TPropKind::Enum && *i >= 0 && size_t(*i) < p.EnumNames.size())
            return "`" + std::string(p.EnumNames[size_t(*i)]) + "`";
        return "`" + std::to_string(*i) + "`";
    }
    if (const std::string* s = std::get_if<std::string>(&v)) return s->empty() ? "empty" : "`\"" + *s + "\"`";
    return std::get<std::vector<std::string>>(v).empty() ? "empty" : "lines";
}

// Writes the rows of Obj's properties (Prefix "Title." for a sub-object's),
// and checks them off in Used.
class TWriter {
public:
    TWriter(const Descriptions& D, std::ostream& Out) : FD(D), FOut(Out) {}

    void Rows(TPersistent& Obj, const std::string& Prefix) {
        const TClassInfo& info = Obj.ClassInfo();
        for (const TPropInfo* p : info.Props()) {
            const std::string name(p->Name);
            const std::string key = std::string(DeclaringClass(info, name).Name()) + "." + name;
            FOut << "| `" << Prefix << name << "` | " << TypeText(*p) << " | " << DefaultText(*p, Obj) << " | "
                 << Describe(key) << " |\n";
            if (p->Kind == TPropKind::Object) Rows(*p->GetObject(Obj), Prefix + name + ".");
        }
    }

    std::vector<std::string> Missing;
    std::set<std::string> Used;

private:
    std::string Describe(const std::string& Key) {
        Used.insert(Key);
        auto it = FD.find(Key);
        if (it != FD.end()) return it->second;
        if (std::find(Missing.begin(), Missing.end(), Key) == Missing.end()) Missing.push_back(Key);
        return "";
    }
    const Descriptions& FD;
    std::ostream& FOut;
};

std::string Generate(const Descriptions& D, std::vector<std::string>& Problems) {
    std::ostringstream out;
    out << "# Property reference\n\n"
           "Every published property of the components, in published order: the name a form file\n"
           "uses, its type, its declared default and what it does. A form file stores only values\n"
           "that differ from the default; \"none\" means none is declared, so the value is always\n"
           "stored (the value a new component starts with follows). In code, `P()` reads a property\n"
           "and `SetP(value)` writes it. Sub-object properties are written `Object.Property`\n"
           "(nested objects in a form file).\n\n"
           "Generated by `calvane-propref` (tools/propref) from the classes' property tables and\n"
           "`docs/property-descriptions.txt`; edit that file and regenerate, never this one:\n"
           "`build/tests/calvane-propref docs/property-descriptions.txt > docs/properties.md`.\n";
    TWriter w(D, out);
    for (const Documented& c : Classes()) {
        out << "\n## " << c.Info.Name() << "\n\n";
        out << "Unit `" << c.Unit << "`";
        if (c.Info.Parent()) out << ", derived from `" << c.Info.Parent()->Name() << "`";
        out << ".\n\n";
        if (c.Info.Props().empty()) {
            out << "No published properties.\n";
            continue;
        }
        out << "| Property | Type | Default | What it does |\n|---|---|---|---|\n";
        std::unique_ptr<TComponent> instance(c.Info.Create(nullptr));
        w.Rows(*instance, "");
    }
    for (const std::string& key : w.Missing) Problems.push_back("no description for " + key);
    for (const auto& [key, text] : D)
        if (!w.Used.count(key)) Problems.push_back("a description of no property: " + key);
    // Every class on the palette is documented.
    HttpReg::RegisterAll();
    std::set<std::string> documented;
    for (const Documented& c : Classes()) documented.emplace(c.Info.Name());
    for (const TClassInfo* c : RegisteredComponents(PalettePage))
        if (!documented.count(std::string(c->Name())))
            Problems.push_back("the palette class " + std::string(c->Name()) + " is not documented");
    return out.str();
}

std::string ReadAll(const std::string& File) {
    std::ifstream in(File, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int Run(int argc, char** argv) {
    const bool check = argc == 4 && std::string(argv[1]) == "--check";
    if (!check && argc != 2) {
        std::cerr << "usage: calvane-propref DESCRIPTIONS > properties.md\n"
                     "       calvane-propref --check DESCRIPTIONS properties.md\n";
        return 2;
    }
    std::vector<std::string> problems;
    const std::string reference = Generate(ReadDescriptions(argv[check ? 2 : 1]), problems);
    for (const std::string& p : problems) std::cerr << "calvane-propref: " << p << "\n";
    if (!problems.empty()) return 1;
    if (!check) {
        std::cout << reference;
        return 0;
    }
    if (ReadAll(argv[3]) != reference) {
        std::cerr << "calvane-propref: " << argv[3]
                  << " is out of date; regenerate it: calvane-propref " << argv[2] << " > " << argv[3] << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "calvane-propref: " << e.what() << "\n";
        return 1;
    }
}
