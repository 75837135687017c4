// A program that does nothing: its file carries (or lacks) the version resource under test.
int main()
{
    return 0;
}
