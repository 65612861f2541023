// The classes of the unit CgiSEng that form files may name. Apart from the
// unit's start-up steps, which every program links: only FindClass (through
// PackageClassTables) refers to them.
#include <calvane/CgiSEng/CgiSEng.h>

#include <iterator>

namespace calvane {
namespace CgiSEngUnit {

namespace {
const TClassTableEntry kClasses[] = {
    {"TCGIStdEngine", &TCGIStdEngine::StaticClassInfo},
};
}  // namespace

const TClassTable Classes = {"CgiSEng", std::begin(kClasses), std::end(kClasses)};

}  // namespace CgiSEngUnit
}  // namespace calvane
