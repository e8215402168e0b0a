/*
 * Sets and reads a line rate as a plain number through the kernel's termios2 ioctls.
 */
#include "pcomm/pcomm_termios2.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

int PcommSetCustomRate(int fd, unsigned rate)
{
    struct termios2 tio;
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return -1;
    tio.c_cflag &= ~CBAUD;
    // BOTHER in the rate bits makes the kernel take the number in c_ospeed.
    tio.c_cflag |= BOTHER;
    tio.c_cflag &= ~(CBAUD << IBSHIFT);
    tio.c_cflag |= BOTHER << IBSHIFT;
    tio.c_ispeed = rate;
    tio.c_ospeed = rate;
    return ioctl(fd, TCSETS2, &tio);
}

long PcommGetRate(int fd)
{
    struct termios2 tio;
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return -1;
    return static_cast<long>(tio.c_ospeed);
}
