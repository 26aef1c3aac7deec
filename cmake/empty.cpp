// The shared library is assembled from the static archives linked into it.
