// Fetches one address with the run's download client into memory and
// prints the size, for bench/download_vs_curl.sh. Exit code 1 on failure.
//
//   download_client URL
#include "updaterun/HTTPClient.h"

#include <QCoreApplication>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: download_client URL\n");
        return 2;
    }
    updaterun::THTTPClient client;
    std::string package;
    client.OnDone = [&] {
        std::printf("%zu bytes\n", package.size());
        QCoreApplication::exit(0);
    };
    client.OnError = [&] {
        std::fprintf(stderr, "download_client: %s\n", client.ErrorText.c_str());
        QCoreApplication::exit(1);
    };
    client.Download(argv[1], package);
    return QCoreApplication::exec();
}
