// The program of a library linked alone (cmake/LiensSeuls.cmake): every
// object of the library is pulled in, so the link needs nothing but main.
int main() { return 0; }
