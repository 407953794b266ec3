// Program entry; filled by the command-loop work.
int main() {
    return 0;
}
