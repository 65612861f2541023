/* The floor: the smallest static C program that answers a CGI GET. */
#include <stdio.h>
#include <stdlib.h>

int main(void) {
    const char* script = getenv("SCRIPT_NAME");
    printf("HTTP/1.0 200 OK\r\ncontent-type:text/html\r\n\r\n<HTML><BODY>\r\n<H1>Hello</H1>\r\n"
           "<P>You asked for %s</P>\r\n</BODY></HTML>\r\n", script ? script : "");
    return 0;
}
