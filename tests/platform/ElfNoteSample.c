/* A program that only carries a package note (see CMakeLists.txt). */
int main(void) {
    return 0;
}
