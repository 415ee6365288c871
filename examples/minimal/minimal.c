/* minimal: the smallest screensaver on the Zorvik framework. A square
   bounces around the window; every answer to SCRM_TIMER moves it one step
   and asks for the next tick. The framework does the rest: the command
   line, the saver and preview windows, closing on input, the password and
   the configuration sheet with its General page. */
#include <windows.h>
#include <zorvik.h>

#define STEP_MS 30          /* time between two steps */
#define FIELD 1000          /* positions are in thousandths of the window */
#define SIDE 100            /* the square's side, in the same unit */

static int g_x = 0, g_y = 300;
static int g_dx = 13, g_dy = 7;

/* One step of a coordinate that bounces between 0 and `limit`. */
static void Bounce(int* position, int* speed, int limit)
{
    *position += *speed;
    if (*position < 0) {
        *position = -*position;
        *speed = -*speed;
    } else if (*position > limit) {
        *position = 2 * limit - *position;
        *speed = -*speed;
    }
}

static void Paint(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client, square;
    HBRUSH brush = CreateSolidBrush(RGB(255, 160, 0));
    GetClientRect(window, &client);
    FillRect(dc, &client, (HBRUSH)GetStockObject(BLACK_BRUSH));
    square.left = MulDiv(g_x, client.right, FIELD);
    square.top = MulDiv(g_y, client.bottom, FIELD);
    square.right = square.left + MulDiv(SIDE, client.right, FIELD);
    square.bottom = square.top + MulDiv(SIDE, client.bottom, FIELD);
    if (brush) {
        FillRect(dc, &square, brush);
        DeleteObject(brush);
    }
    EndPaint(window, &paint);
}

static LRESULT CALLBACK SaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case SCRM_TIMER:
        Bounce(&g_x, &g_dx, FIELD - SIDE);
        Bounce(&g_y, &g_dy, FIELD - SIDE);
        InvalidateRect(window, NULL, FALSE);
        return STEP_MS; /* the next tick; -1 would stop the timer */
    case WM_ERASEBKGND:
        return 1; /* the paint covers every pixel */
    case WM_PAINT:
        Paint(window);
        return 0;
    }
    return DefSaverProc(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)previous;
    (void)commandLine;
    (void)show;
    return (int)ScrMain(instance, SaverProc, NULL, NULL, 0);
}
