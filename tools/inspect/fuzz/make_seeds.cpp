// Does nothing and returns 0, as main may end without a return.
int main(){}
