/* A library without a version resource. */
int qf_no_version_marker = 1;
