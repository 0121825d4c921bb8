// A FUSE filesystem whose statfs never answers, speaking the kernel protocol on /dev/fuse itself
// (no library needed). Usage: dead_fuse MOUNTPOINT [--alive | SOURCE TYPE]. Mounts as "deadfs"
// of type "fuse.sshfs" (a network drive to ORB) unless told otherwise, answers INIT, attributes
// and lookups (every name is a directory, so a folder of it can be bind-mounted), reads STATFS
// requests and never replies, so whoever asked waits in the kernel until this process ends.
// Stopped (SIGSTOP), it answers nothing at all. With --alive it answers STATFS: a drive of 1 GiB,
// a quarter used, for tests that need a second drive that works.
#include <errno.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

static int fuseFd;

static void reply(uint64_t unique, int error, const void* body, size_t size) {
    unsigned char out[512];
    struct fuse_out_header header = {(uint32_t)(sizeof header + size), error, unique};
    memcpy(out, &header, sizeof header);
    if (size) memcpy(out + sizeof header, body, size);
    if (write(fuseFd, out, header.len) < 0) perror("dead_fuse: reply");
}

int main(int argc, char** argv) {
    int alive = argc == 3 && strcmp(argv[2], "--alive") == 0;
    if (argc != 2 && !alive && argc != 4) return 2;
    const char* source = argc == 4 ? argv[2] : "deadfs";
    const char* type = argc == 4 ? argv[3] : "fuse.sshfs";
    fuseFd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuseFd < 0) {
        perror("dead_fuse: /dev/fuse");
        return 1;
    }
    char options[128];
    snprintf(options, sizeof options, "fd=%d,rootmode=40000,user_id=%u,group_id=%u", fuseFd,
             getuid(), getgid());
    if (mount(source, argv[1], type, MS_NOSUID | MS_NODEV, options) != 0) {
        perror("dead_fuse: mount");
        return 1;
    }
    static unsigned char buf[1 << 20];
    for (;;) {
        ssize_t n = read(fuseFd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == ENOENT)) continue;
        if (n < (ssize_t)sizeof(struct fuse_in_header)) return 0; // unmounted
        struct fuse_in_header in;
        memcpy(&in, buf, sizeof in);
        if (in.opcode == FUSE_INIT) {
            struct fuse_init_in init;
            memcpy(&init, buf + sizeof in, sizeof init);
            // The first 24 bytes are the reply every kernel takes; no flags, no extras.
            struct fuse_init_out answer;
            memset(&answer, 0, sizeof answer);
            answer.major = FUSE_KERNEL_VERSION;
            answer.minor = init.minor < FUSE_KERNEL_MINOR_VERSION ? init.minor
                                                                  : FUSE_KERNEL_MINOR_VERSION;
            answer.max_readahead = init.max_readahead;
            answer.max_write = 4096;
            reply(in.unique, 0, &answer, 24);
        } else if (in.opcode == FUSE_GETATTR) {
            struct fuse_attr_out attr;
            memset(&attr, 0, sizeof attr);
            attr.attr.ino = 1;
            attr.attr.mode = S_IFDIR | 0755;
            attr.attr.nlink = 2;
            reply(in.unique, 0, &attr, sizeof attr);
        } else if (in.opcode == FUSE_STATFS && alive) {
            struct fuse_statfs_out answer;
            memset(&answer, 0, sizeof answer);
            answer.st.bsize = answer.st.frsize = 4096;
            answer.st.blocks = 262144;
            answer.st.bfree = answer.st.bavail = 196608;
            answer.st.namelen = 255;
            reply(in.unique, 0, &answer, sizeof answer);
        } else if (in.opcode == FUSE_LOOKUP) {
            struct fuse_entry_out entry;
            memset(&entry, 0, sizeof entry);
            entry.nodeid = 2;
            entry.attr.ino = 2;
            entry.attr.mode = S_IFDIR | 0755;
            entry.attr.nlink = 2;
            reply(in.unique, 0, &entry, sizeof entry);
        } else if (in.opcode == FUSE_STATFS || in.opcode == FUSE_INTERRUPT ||
                   in.opcode == FUSE_FORGET || in.opcode == FUSE_BATCH_FORGET) {
            // STATFS: never answered. The others take no reply.
        } else {
            reply(in.unique, -ENOSYS, NULL, 0);
        }
    }
}
