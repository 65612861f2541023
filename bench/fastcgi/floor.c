/* The floor for the FastCGI benchmark: a libfcgi responder that does no
 * work of its own. On one pool of threads (FASTCGI_THREADS, default the
 * number of processor cores, as the engine does) it answers every request
 * with a fixed page of the size of the echo example's answer. What it
 * reaches through lighttpd is the most the web server and the load
 * generator leave for any FastCGI program on this machine. */
#include <fcgiapp.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kMaxThreads = 64, kBodySize = 640 };

static char gPage[128 + kBodySize];

static void* Serve(void* unused) {
    FCGX_Request request;
    FCGX_InitRequest(&request, 0, 0);
    while (FCGX_Accept_r(&request) >= 0) {
        FCGX_PutStr(gPage, (int)strlen(gPage), request.out);
        FCGX_Finish_r(&request);
    }
    return unused;
}

static int ThreadCount(void) {
    const char* s = getenv("FASTCGI_THREADS");
    int n = s ? atoi(s) : (int)sysconf(_SC_NPROCESSORS_ONLN);
    if (n < 1) n = 1;
    return n > kMaxThreads ? kMaxThreads : n;
}

int main(void) {
    strcpy(gPage, "Content-Type: text/html\r\n\r\n<HTML><BODY><PRE>\r\n");
    memset(gPage + strlen(gPage), 'x', kBodySize);
    strcat(gPage, "\r\n</PRE></BODY></HTML>\r\n");
    FCGX_Init();
    pthread_t threads[kMaxThreads];
    const int n = ThreadCount();
    for (int i = 0; i < n; ++i) pthread_create(&threads[i], NULL, Serve, NULL);
    for (int i = 0; i < n; ++i) pthread_join(threads[i], NULL);
    return 0;
}
