#pragma once
// The host's CAM file services: file names joined from a folder and a name, and where a file is.
// Texts the services answer are the caller's, to be released with CAM_FILE_free.

// dir and name joined by exactly one "/" (a separator at the end of dir or the start of name is
// not doubled). Null when either is null or empty.
char* CAM_FILE_make_filename(const char* dir, const char* name);

// Where an existing regular file is: its path. Answers 0 and sets location (null when the file is
// not there, is a folder, or filename is null or empty).
int CAM_FILE_ask_location(const char* filename, char** location);

void CAM_FILE_free(char* text);
