// Links the installed PostgreSQL library (no server needed): prints the
// placeholders that a query's parameters become, which run.sh checks.
#include <calvane/PgDB/PgDB.h>

#include <cstdio>

int main() {
    std::vector<std::string> names;
    std::printf("%s\n", calvane::PgPlaceholders("SELECT :a, :b, :A", names).c_str());
    return 0;
}
