// smoother
