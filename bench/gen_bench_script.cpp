// Writes the generated schema script of the loading benchmarks to standard
// output, for timing `vxsql list` on it:
//   gen_bench_script BLOCKS [bodies]
#include "BenchScripts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: gen_bench_script BLOCKS [bodies]\n");
        return 2;
    }
    const int blocks = std::atoi(argv[1]);
    const bool bodies = argc > 2 && std::strcmp(argv[2], "bodies") == 0;
    const std::string& text =
        bodies ? benchscript::ScriptWithBodies(blocks) : benchscript::Script(blocks);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
