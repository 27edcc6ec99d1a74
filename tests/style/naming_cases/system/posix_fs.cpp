// A platform backend named by a prefix instead of its folder.
