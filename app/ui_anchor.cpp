// Keeps the library non-empty while its folders are filled in.
