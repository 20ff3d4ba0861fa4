// Fetches one address with the run's download client into a file, as the
// run writes a package into its cache, and prints the size, for
// bench/download_vs_curl.sh. A file left by an earlier call is replaced, not
// resumed. Exit code 1 on failure.
//
//   download_client URL FILE
#include "updaterun/transfers/HTTPClient.h"

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: download_client URL FILE\n");
        return 2;
    }
    const std::string file = argv[2];
    std::error_code ec;
    std::filesystem::remove(file, ec);
    updaterun::THTTPClient client;
    client.OnDone = [&] {
        std::printf("%ju bytes\n",
                    static_cast<std::uintmax_t>(std::filesystem::file_size(file, ec)));
        QCoreApplication::exit(0);
    };
    client.OnError = [&] {
        std::fprintf(stderr, "download_client: %s\n", client.ErrorText.c_str());
        QCoreApplication::exit(1);
    };
    client.Download(argv[1], file);
    return QCoreApplication::exec();
}
