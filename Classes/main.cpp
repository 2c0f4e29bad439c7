// Process entry of the player. Grows into the full shell; for now it only
// proves the build produces the application folder.
int main()
{
    return 0;
}
