// The classes of the unit CgiWEng that form files may name. Apart from the
// unit's start-up steps, which every program links: only FindClass (through
// PackageClassTables) refers to them.
#include <calvane/CgiWEng/CgiWEng.h>

#include <iterator>

namespace calvane {
namespace CgiWEngUnit {

namespace {
const TClassTableEntry kClasses[] = {
    {"TCGIWinEngine", &TCGIWinEngine::StaticClassInfo},
};
}  // namespace

const TClassTable Classes = {"CgiWEng", std::begin(kClasses), std::end(kClasses)};

}  // namespace CgiWEngUnit
}  // namespace calvane
