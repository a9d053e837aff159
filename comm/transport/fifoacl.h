// Lets one more user into a pipe that is otherwise its owner's alone, with
// a POSIX access ACL set on the open descriptor.
#pragma once

// The pipe's access becomes: owner read and write, the user given read and
// write, nobody else anything. 0, or the errno of the failed fsetxattr
// (EOPNOTSUPP where the file system keeps no ACLs).
int GrantPipeUser(int fd, unsigned uid);
